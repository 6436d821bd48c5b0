// Start-up to "launch completed" of the whole application process on the simulated session,
// from spawning the executable to its log line; the process is then ended with SIGTERM and
// must exit with status 0. Reported, no fixed budget.
#include "BenchmarkPaths.hpp"
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void BM_ProcessStartToLaunchCompleted(benchmark::State& state) {
    auto home = std::filesystem::temp_directory_path() / ("kestrune-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string exe = kestrune::bench::applicationExecutable();
        std::string homeArg = home.string();
        char* argv[] = {exe.data(), const_cast<char*>("--background"), const_cast<char*>("--home"), homeArg.data(), nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("spawn failed");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        std::string output;
        char buffer[4096];
        bool launched = false;
        while (!launched) {
            ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            output.append(buffer, static_cast<std::size_t>(got));
            launched = output.find("launch completed") != std::string::npos;
        }
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::kill(pid, SIGTERM);
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!launched || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the application did not launch and exit cleanly");
            break;
        }
        state.SetIterationTime(elapsed);
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_ProcessStartToLaunchCompleted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
