#include "Platform/FolderWatchThread.hpp"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kestrune {

std::unique_ptr<FolderWatchThread> FolderWatchThread::start(const std::filesystem::path& folder, Handler onChange) {
    std::unique_ptr<FolderWatchThread> watch(new FolderWatchThread(folder, std::move(onChange)));
    // The first answer sets the watch up.
    watch->changes_.take();
    if (!watch->changes_.watching()) return nullptr;
    watch->stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (watch->stop_ < 0) return nullptr;
    watch->descriptor_ = watch->changes_.descriptor();
    // Odd until the thread has handed over the first report (everything), so that no reader takes
    // a value before one is prepared.
    watch->epoch_ = 1;
    watch->thread_ = std::thread([raw = watch.get()] { raw->run(); });
    return watch;
}

FolderWatchThread::FolderWatchThread(const std::filesystem::path& folder, Handler onChange)
    : changes_(folder), onChange_(std::move(onChange)) {}

FolderWatchThread::~FolderWatchThread() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
        thread_.join();
    }
    if (stop_ >= 0) ::close(stop_);
}

void FolderWatchThread::run() {
    FolderChanges::Report first;
    first.everything = true;
    onChange_(first);
    epoch_.fetch_add(1);
    for (;;) {
        std::array<pollfd, 2> waits{pollfd{changes_.descriptor(), POLLIN, 0}, pollfd{stop_, POLLIN, 0}};
        const int ready = ::poll(waits.data(), waits.size(), -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (waits[1].revents & POLLIN)) break;
        if (!(waits[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))) continue;
        // Odd while the report is handled: no reader takes a value meanwhile.
        epoch_.fetch_add(1);
        FolderChanges::Report report = changes_.take();
        if (report.everything && !changes_.watching()) {
            // The path changed: watch the folder as it is now, before it is looked at.
            descriptor_ = -1;
            changes_.take();
            descriptor_ = changes_.descriptor();
        }
        const bool watching = changes_.watching();
        onChange_(report);
        if (!watching) {
            lost_ = true;
            break;
        }
        epoch_.fetch_add(1);
    }
}

std::optional<std::uint64_t> FolderWatchThread::settled() const {
    if (lost_) return std::nullopt;
    const std::uint64_t epoch = epoch_.load();
    if (epoch % 2 != 0) return std::nullopt;
    pollfd wait{descriptor_.load(), POLLIN, 0};
    if (wait.fd < 0) return std::nullopt;
    const int ready = ::poll(&wait, 1, 0);
    if (ready != 0 || wait.revents != 0) return std::nullopt;
    if (epoch_.load() != epoch || lost_) return std::nullopt;
    return epoch;
}

}  // namespace kestrune
