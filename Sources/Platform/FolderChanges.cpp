#include "Platform/FolderChanges.hpp"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrune {
namespace {

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr std::uint32_t kWatchSelf = IN_DELETE_SELF | IN_MOVE_SELF;
// What says the watched folder itself is gone or elsewhere (the last two come unasked).
constexpr std::uint32_t kSelfEvents = kWatchSelf | IN_UNMOUNT | IN_IGNORED;

// The watches of the path to the folder follow the path's text, so only an absolute path without
// "." or ".." components and without doubled or trailing slashes names the folders they must.
bool isPlain(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return false;
    if (folder == "/") return true;
    if (folder.back() == '/' || folder.find("//") != std::string::npos) return false;
    return folder.find("/./") == std::string::npos && folder.find("/../") == std::string::npos &&
           !folder.ends_with("/.") && !folder.ends_with("/..");
}

// Closing a notification descriptor that holds watches waits until the kernel has retired them,
// which takes a grace period of its own (often 10 to 30 ms): a watch that starts afresh, or ends
// with its owner, would hold up the thread it belongs to (mostly the main thread) that long. The
// descriptors are closed by a thread of their own instead, in the order they were given up.
class DescriptorCloser {
public:
    static void close(int fd) {
        // Made once and never destroyed, so that it serves until the process ends.
        static DescriptorCloser* closer = new DescriptorCloser;
        {
            std::lock_guard lock(closer->mutex_);
            closer->pending_.push_back(fd);
        }
        closer->wake_.notify_one();
    }

private:
    DescriptorCloser() {
        std::thread([this] {
            for (;;) {
                std::vector<int> closing;
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return !pending_.empty(); });
                    closing.swap(pending_);
                }
                for (int fd : closing) ::close(fd);
            }
        }).detach();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int> pending_;
};

}  // namespace

FolderChanges::FolderChanges(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderChanges::~FolderChanges() { stop(); }

void FolderChanges::stop() {
    if (fd_ >= 0) DescriptorCloser::close(fd_);
    fd_ = -1;
    folderWatch_ = -1;
    pathWatches_.clear();
}

void FolderChanges::watch() {
    if (!isPlain(folder_.native())) return;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    folderWatch_ = ::inotify_add_watch(fd_, folder_.c_str(), kEntryEvents | kWatchSelf | IN_ONLYDIR);
    if (folderWatch_ < 0) {
        stop();
        return;
    }
    // Every folder above, up to the root: a rename or replacement anywhere on the path leads the
    // path somewhere else.
    std::filesystem::path child = folder_;
    for (std::filesystem::path parent = folder_.parent_path(); !child.filename().empty();
         child = parent, parent = parent.parent_path()) {
        const int watch = ::inotify_add_watch(fd_, parent.c_str(),
                                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                                  kWatchSelf | IN_ONLYDIR);
        if (watch < 0) {
            stop();
            return;
        }
        pathWatches_.emplace_back(watch, child.filename().string());
        if (parent == parent.root_path() || parent.empty()) break;
    }
}

FolderChanges::Report FolderChanges::take() {
    Report report;
    if (fd_ < 0) {
        watch();
        report.everything = true;
        return report;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
            report.everything = true;
            break;
        }
        // A read hands over as many queued events as fit: with room left for one more of any
        // size, the queue was empty, and the next read would only say so.
        const bool drained = static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? std::string(event->name) : std::string();
            if (event->mask & IN_Q_OVERFLOW) {
                report.everything = true;
            } else if (event->wd == folderWatch_) {
                if (event->mask & kSelfEvents) {
                    report.everything = true;
                } else if (!name.empty()) {
                    report.entries.push_back(name);
                } else {
                    report.everything = true;  // the folder's own attributes
                }
            } else {
                for (const auto& [watch, next] : pathWatches_) {
                    if (watch != event->wd) continue;
                    if ((event->mask & kSelfEvents) || name.empty() || name == next) report.everything = true;
                }
            }
        }
        if (drained) break;
    }
    // After a change of the path, an overflow or a failed read the watches start afresh on the
    // next call, at the path as it is then.
    if (report.everything) stop();
    return report;
}

}  // namespace kestrune
