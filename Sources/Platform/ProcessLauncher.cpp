/*
 * Starts a program through posix_spawn in a session of its own, or just appends the request to a
 * mutex-guarded list and answers with a preset result.
 */
#include "Platform/ProcessLauncher.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrune {

bool PosixProcessLauncher::launch(const std::string& executable, const std::vector<std::string>& arguments) {
    std::vector<std::string> storage;
    storage.push_back(executable);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of `storage`, so they are taken only once it is complete:
    // growing it afterwards could move the strings. posix_spawn finds the end of the arguments by
    // the closing null pointer.
    std::vector<char*> argv;
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int result = posix_spawn(&pid, executable.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number directly, with zero for success.
    return result == 0;
}

bool RecordingProcessLauncher::launch(const std::string& executable, const std::vector<std::string>& arguments) {
    std::lock_guard lock(mutex_);
    launches_.push_back(Launch{executable, arguments});
    return succeed;
}

std::vector<RecordingProcessLauncher::Launch> RecordingProcessLauncher::launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
}

}  // namespace kestrune
