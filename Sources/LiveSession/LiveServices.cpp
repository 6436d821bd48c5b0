/*
 * Runs the session's services as a child process and learns from it when they serve. start binds
 * the socket, hands it to the child and keeps the reading end of a pipe; announcement waits on
 * that pipe for one line and keeps the outcome for later calls. The child is ended when that line
 * is missing or wrong, or else with this object.
 */
#include "LiveSession/LiveServices.hpp"

#include "LiveSession/Services/ServicesSocket.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrune {

std::unique_ptr<LiveServices> LiveServices::start(const std::filesystem::path& program,
                                                  const std::filesystem::path& folder,
                                                  const std::filesystem::path& bundle, std::string& problem) {
    if (::access(program.c_str(), X_OK) != 0) {
        problem = "the program " + program.string() + " is missing";
        return nullptr;
    }
    // The socket listens before the child exists, so the address is known at once and early
    // connections queue instead of being refused.
    const int listener = ServicesSocket::listen();
    const auto host = listener >= 0 ? ServicesSocket::hostOf(listener) : std::nullopt;
    if (!host) {
        if (listener >= 0) ::close(listener);
        problem = "no port of 127.0.0.1 can be bound for the services";
        return nullptr;
    }
    int output[2];
    // Close-on-exec keeps both ends out of other programs the session starts; the child's copy on
    // standard output, made by dup2, does not carry the flag.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(listener);
        problem = "no pipe for the services' announcement";
        return nullptr;
    }
    // Everything the child needs is made before the fork: after it, the child only calls what is
    // safe in a forked child of a threaded process.
    std::vector<std::string> words{program.string(), "--folder", folder.string(), "--bundle", bundle.string(),
                                   "--socket", std::to_string(listener)};
    std::vector<char*> argv;
    // These pointers lead into `words`, which must not change or go away before the exec.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(listener);
        ::close(output[0]);
        ::close(output[1]);
        problem = "the services cannot be started";
        return nullptr;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before the prctl call sends no signal any more; the changed parent id
        // reveals that case.
        if (::getppid() != parent) ::_exit(1);
        // A blocked signal stays blocked across exec, and SIGTERM has to reach the services for
        // end to work.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        // The socket is the one descriptor of the session's that the program keeps.
        ::fcntl(listener, F_SETFD, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Only the services accept on the socket; its queue holds what comes before they do.
    ::close(listener);
    ::close(output[1]);
    return std::unique_ptr<LiveServices>(new LiveServices(pid, output[0], folder, *host));
}

const std::optional<ServicesAnnouncement>& LiveServices::announcement(double seconds) {
    // The pipe is read out once; from then on the descriptor is -1 and the kept answer is returned
    // without waiting.
    if (output_ < 0) return announcement_;
    std::string line;
    // The wait is bounded in slices of 50 ms, so that no clock is read.
    const int slices = std::max(1, static_cast<int>(seconds * 20));
    bool ended = false;
    for (int slice = 0; slice < slices && line.find('\n') == std::string::npos && !ended; ++slice) {
        pollfd ready{output_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 50);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) continue;
        char buffer[1024];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The parent closed its writing end, so end of file means that the child's side is closed.
        if (n <= 0) {
            ended = true;
            continue;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output_);
    output_ = -1;
    announcement_ = line.find('\n') == std::string::npos ? std::nullopt : ServicesAnnouncement::parse(line);
    // An announcement for another address than the bound socket's counts as no answer.
    if (announcement_ && announcement_->host != host_) announcement_.reset();
    if (!announcement_) {
        end();
        problem_ = ended ? "the services ended before they answered"
                         : line.empty() ? "the services did not answer in time" : "the services answered with nonsense";
    }
    return announcement_;
}

void LiveServices::end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // The wait collects the child so that no zombie is left, and is taken up again when a signal
    // interrupts it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The system may reuse the number of a collected process, so a second call must find nothing
    // to signal.
    pid_ = -1;
}

LiveServices::~LiveServices() {
    if (output_ >= 0) ::close(output_);
    end();
}

}  // namespace kestrune
