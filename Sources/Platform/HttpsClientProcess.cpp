/*
 * Runs each HTTPS exchange in a helper process, writing the encoded request to one end of a socket
 * pair and reading the encoded result back from it. `send` spawns the helper on the calling
 * thread; a second thread then does the blocking work of writing, reading to the end, reaping and
 * decoding, and queues the completion on the main loop. The task handle, that thread and the
 * queued completion share one Exchange, which lives as long as the last of them. Its `cancelled`
 * flag decides whether the completion runs, and its lock keeps a kill from reaching a reaped
 * process number.
 */
#include "Platform/HttpsClientProcess.hpp"

#include "Platform/HttpsExchangeCodec.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrune {

struct HttpsClientProcess::Exchange {
    explicit Exchange(Completion completion) : completion(std::move(completion)) {}
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    Completion completion;  // touched on the main thread only
    // The helper, until it is reaped: a cancel ends it, never a process that took its number.
    std::mutex lock;
    pid_t pid = -1;
    bool reaped = false;

    void stop() {
        std::lock_guard guard(lock);
        // A `pid` still at -1 must not get through: kill would take it as every process this user
        // may signal.
        if (pid > 0 && !reaped) ::kill(pid, SIGKILL);
    }
    void end() {
        // The flag goes up before the kill, so the failure that the killed helper leads to finds
        // it set and never reaches the completion.
        cancelled.store(true);
        stop();
    }
};

class HttpsClientProcess::Task final : public HttpsTask {
public:
    explicit Task(std::shared_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {}
    void cancel() override { exchange_->end(); }

private:
    std::shared_ptr<Exchange> exchange_;
};

namespace {

bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE. A call may take
        // only part of the bytes, so the loop goes on from `sent`.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Everything the helper writes, up to `limit` bytes (a result never needs more).
std::string readAll(int fd, std::size_t limit) {
    std::string bytes;
    char buffer[65536];
    // The size is checked before each read, so the text can pass `limit` by up to one buffer; the
    // caller takes a size above `limit` as the sign that the helper wrote too much. A read error
    // ends the loop like the end of input, and decoding judges what arrived.
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string endedHow(int status) {
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

}  // namespace

HttpsClientProcess::HttpsClientProcess(RunLoop& mainLoop, std::filesystem::path helper,
                                       std::optional<std::filesystem::path> trustedCertificates,
                                       std::optional<std::string> trustedOrigin)
    : loop_(mainLoop), helper_(std::move(helper)), arguments_(helperArguments(trustedCertificates, trustedOrigin)) {}

HttpsClientProcess::~HttpsClientProcess() = default;

void HttpsClientProcess::trust(std::optional<std::filesystem::path> trustedCertificates,
                               std::optional<std::string> trustedOrigin) {
    // Helpers already running keep the arguments they were spawned with.
    arguments_ = helperArguments(trustedCertificates, trustedOrigin);
}

std::vector<std::string> HttpsClientProcess::helperArguments(
    const std::optional<std::filesystem::path>& trustedCertificates, const std::optional<std::string>& trustedOrigin) {
    std::vector<std::string> arguments;
    if (trustedCertificates) arguments.insert(arguments.end(), {"--trust", trustedCertificates->string()});
    if (trustedOrigin) arguments.insert(arguments.end(), {"--trust-origin", *trustedOrigin});
    return arguments;
}

std::shared_ptr<HttpsTask> HttpsClientProcess::send(HttpsRequest request, Completion completion) {
    auto exchange = std::make_shared<Exchange>(std::move(completion));
    auto task = std::make_shared<Task>(exchange);
    // Used on the calling thread for early failures and on the exchange's thread otherwise. The
    // flag is looked at when the queued block runs, not when it is queued, so a cancel in between
    // still holds the completion back. Moving the completion out frees what it captured once it
    // has run, even while a task handle lives on.
    auto complete = [exchange](RunLoop& loop, HttpsResult result) {
        loop.async([exchange, result = std::move(result)]() mutable {
            if (exchange->cancelled.load() || !exchange->completion) return;
            auto completion = std::move(exchange->completion);
            completion(std::move(result));
        });
    };

    // One socket pair: the helper's end is its standard input and output.
    int ends[2];
    // Close-on-exec keeps both ends out of other programs spawned meanwhile: a stray copy of
    // `ends[1]` would leave `readAll` waiting after this helper had gone. The copies dup2 makes
    // for the helper do not carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        complete(loop_, HttpsResult::failed(HttpsFailure::cannotConnect, "no socket for the HTTPS helper"));
        return task;
    }
    std::vector<std::string> words{helper_.string()};
    words.insert(words.end(), arguments_.begin(), arguments_.end());
    // `argv` points into the strings of `words`, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A spawned process inherits the caller's signal mask; the empty set starts the helper with no
    // signal blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // The error comes back as the return value, which is why the message below is made from
    // `spawned` and not from errno.
    const int spawned = ::posix_spawn(&pid, helper_.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        complete(loop_, HttpsResult::failed(HttpsFailure::cannotConnect,
                                            "the HTTPS helper " + helper_.string() + " cannot be started: " +
                                                std::strerror(spawned)));
        return task;
    }
    // Needs no lock: the thread has not started and the caller does not have the task yet.
    exchange->pid = pid;

    const int fd = ends[0];
    // Room for the body the request allows and for everything around it.
    const std::size_t limit = request.maximumBodySize + 16 * 1024 * 1024;
    std::string message = HttpsExchangeCodec::encode(request);
    RunLoop* loop = &loop_;
    threads_.start(exchange, [exchange, fd, limit, message = std::move(message), loop, complete] {
        // A helper that ends early takes its end of the socket along: the send fails, no signal.
        if (sendAll(fd, message)) ::shutdown(fd, SHUT_WR);
        // Only the writing direction was shut, which tells the helper that the request is
        // complete; the answer still comes in until the helper closes its end.
        const std::string answer = readAll(fd, limit);
        ::close(fd);
        // One that says more than a result can hold is ended. The wait runs without the lock
        // (a cancel meanwhile ends the helper); the reaping, once it has ended, with it.
        if (answer.size() > limit) exchange->stop();
        // WNOWAIT waits for the end but leaves the process unreaped, so its number cannot pass to
        // another process before `reaped` is set. The waitpid below then returns at once and holds
        // the lock only briefly.
        siginfo_t ended{};
        while (::waitid(P_PID, static_cast<id_t>(exchange->pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        int status = 0;
        {
            std::lock_guard reap(exchange->lock);
            while (::waitpid(exchange->pid, &status, 0) < 0 && errno == EINTR) {
            }
            exchange->reaped = true;
        }
        // A whole answer counts however the helper ended; its exit status only goes into the text
        // of a failure.
        auto result = HttpsExchangeCodec::decodeResult(answer);
        if (!result) {
            result = HttpsResult::failed(HttpsFailure::connectionLost,
                                         "the HTTPS helper " + endedHow(status) + " without an answer");
        }
        complete(*loop, std::move(*result));
        exchange->finished.store(true);
    });
    return task;
}

}  // namespace kestrune
