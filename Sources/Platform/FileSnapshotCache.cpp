#include "Platform/FileSnapshotCache.hpp"

#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace kestrune {

namespace {

// A file of a watched folder is still asked for its status this often, for what a watch cannot
// see: a change made through a hard link elsewhere, a file system that reports nothing.
constexpr auto kStatusInterval = std::chrono::seconds(1);
// Folders the cache watches at most; the files of further folders are asked for their status.
constexpr std::size_t kMaximumWatches = 64;
// A folder of cached files reports every change to its entries; the folders above it only what
// can make its path lead elsewhere.
constexpr std::uint32_t kFileChanges = IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM |
                                       IN_MOVED_TO;
constexpr std::uint32_t kPathChanges = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Reports name entries by the path the folder was watched under, so only an absolute path without
// "." or ".." components and without doubled or trailing slashes is watched.
bool isPlainFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return false;
    if (folder == "/") return true;
    if (folder.back() == '/' || folder.find("//") != std::string::npos) return false;
    return folder.find("/./") == std::string::npos && folder.find("/../") == std::string::npos &&
           !folder.ends_with("/.") && !folder.ends_with("/..");
}

std::string childOf(const std::string& folder, const char* name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

}  // namespace

FileSnapshotCache::FileSnapshotCache(std::size_t capacity)
    : capacity_(capacity), notifications_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileSnapshotCache::~FileSnapshotCache() {
    if (notifications_ >= 0) ::close(notifications_);
}

std::shared_ptr<const std::string> FileSnapshotCache::read(const std::string& path, std::uintmax_t maximumSize) {
    const auto now = SteadyClock::now();
    const std::string folder = folderOf(path);
    int watch = -1;
    std::uint64_t changes = 0;
    bool watchKnown = false;
    {
        std::lock_guard guard(lock_);
        takeReportedChanges();
        if (auto found = entries_.find(path);
            found != entries_.end() && found->second.watch >= 0 && now - found->second.checkedAt < kStatusInterval) {
            if (static_cast<std::uintmax_t>(found->second.status.size) > maximumSize) {
                entries_.erase(found);
                return nullptr;
            }
            return found->second.data;
        }
        if (unwatchable_.contains(folder)) {
            watchKnown = true;
        } else if (auto known = watches_.find(folder); known != watches_.end()) {
            // A folder watched only as one above others has yet to report its files' changes.
            const auto& state = folders_.at(known->second);
            watchKnown = state.files;
            watch = known->second;
            changes = state.changes;
        }
    }
    auto status = Files::status(path.c_str());
    std::shared_ptr<const std::string> result;
    {
        std::lock_guard guard(lock_);
        ++statusQueries_;
        if (!status || !status->regular || status->size < 0 || static_cast<std::uintmax_t>(status->size) > maximumSize) {
            entries_.erase(path);
            return nullptr;
        }
        if (auto found = entries_.find(path); found != entries_.end() && found->second.status == *status) {
            found->second.watch = trustedWatch(watch, changes);
            found->second.checkedAt = now;
            result = found->second.data;
        }
    }
    if (!result) {
        // The status is taken before the read: a change during the read leaves a status that the
        // next query no longer matches (and, in a watched folder, a reported change), so the newer
        // bytes are read then.
        auto bytes = Files::readRegularFile(path, maximumSize);
        if (!bytes) return nullptr;
        result = std::make_shared<const std::string>(std::move(*bytes));
        std::lock_guard guard(lock_);
        ++diskReads_;
        if (entries_.size() >= capacity_ && !entries_.contains(path)) entries_.clear();
        entries_[path] = Entry{*status, result, trustedWatch(watch, changes), now};
    }
    // A folder is watched once a file of it was found; that file's status speaks for it from its
    // next query on, taken while the watches report.
    if (!watchKnown) watchFolder(folder);
    return result;
}

int FileSnapshotCache::trustedWatch(int watch, std::uint64_t changes) {
    // A status speaks for the file until a change is reported, unless one was reported for its
    // folder (or its folder's path was given up) since it was asked for.
    takeReportedChanges();
    const auto folder = folders_.find(watch);
    return folder != folders_.end() && folder->second.changes == changes ? watch : -1;
}

void FileSnapshotCache::watchFolder(const std::string& folder) {
    if (notifications_ < 0 || !isPlainFolder(folder)) {
        std::lock_guard guard(lock_);
        unwatchable_.insert(folder);
        return;
    }
    // The folder and each one above it, up to the root: any of them renamed, removed or replaced
    // makes the path lead elsewhere.
    std::vector<std::string> chain{folder};
    while (chain.back() != "/") chain.push_back(folderOf(chain.back()));
    bool watched = true;
    for (std::size_t i = 0; i < chain.size() && watched; ++i) {
        const auto& path = chain[i];
        {
            std::lock_guard guard(lock_);
            if (i > 0 && watches_.contains(path)) continue;
            if (i > 0 && unwatchable_.contains(path)) {
                watched = false;
                break;
            }
            if (folders_.size() >= kMaximumWatches) {
                watched = false;
                break;
            }
        }
        const std::uint32_t mask = (i == 0 ? kFileChanges : kPathChanges) | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                   IN_MASK_ADD;
        const int watch = ::inotify_add_watch(notifications_, path.c_str(), mask);
        std::lock_guard guard(lock_);
        if (watch < 0) {
            watched = false;
        } else if (auto known = folders_.find(watch); known != folders_.end()) {
            // Two paths lead to one folder: its reports name entries by one of them only.
            watched = known->second.path == path;
        } else {
            folders_[watch] = Folder{path, 0, false};
            watches_[path] = watch;
        }
    }
    // Its files are trusted to the watches only once every folder up to the root reports.
    std::lock_guard guard(lock_);
    const auto known = watches_.find(folder);
    if (watched && known != watches_.end()) {
        folders_.at(known->second).files = true;
    } else {
        unwatchable_.insert(folder);
    }
}

void FileSnapshotCache::takeReportedChanges() {
    if (notifications_ < 0 || folders_.empty()) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(notifications_, buffer, sizeof buffer);
        if (length <= 0) return;
        for (const char* at = buffer; at < buffer + length;) {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            const char* name = at + sizeof event;
            at += sizeof event + event.len;
            if (event.mask & IN_Q_OVERFLOW) {
                for (auto& [path, entry] : entries_) entry.watch = -1;
                for (auto& [watch, folder] : folders_) ++folder.changes;
                continue;
            }
            auto folder = folders_.find(event.wd);
            if (folder == folders_.end()) continue;
            ++folder->second.changes;
            const std::string path = folder->second.path;
            if (event.mask & kFolderGone) {
                forgetFolders(path);
                continue;
            }
            if (event.len == 0) continue;
            const std::string child = childOf(path, name);
            if (auto entry = entries_.find(child); entry != entries_.end()) entry->second.watch = -1;
            if (event.mask & kPathChanges) forgetFolders(child);
        }
        // A read that left room for another event took every one there was.
        if (static_cast<std::size_t>(length) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
}

void FileSnapshotCache::forgetFolders(const std::string& top) {
    // Every file below `top` is asked for its status again, and every folder from `top` down is
    // watched anew under its path once a file of it is found.
    const std::string below = top == "/" ? top : top + "/";
    for (auto entry = entries_.lower_bound(below); entry != entries_.end() && entry->first.starts_with(below); ++entry) {
        entry->second.watch = -1;
    }
    auto forget = [this](std::map<std::string, int, std::less<>>::iterator known) {
        ::inotify_rm_watch(notifications_, known->second);
        folders_.erase(known->second);
        return watches_.erase(known);
    };
    if (auto known = watches_.find(top); known != watches_.end()) forget(known);
    for (auto known = watches_.lower_bound(below); known != watches_.end() && known->first.starts_with(below);) {
        known = forget(known);
    }
    unwatchable_.erase(top);
    for (auto known = unwatchable_.lower_bound(below); known != unwatchable_.end() && known->starts_with(below);) {
        known = unwatchable_.erase(known);
    }
}

void FileSnapshotCache::removeAll() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

std::int64_t FileSnapshotCache::diskReads() const {
    std::lock_guard guard(lock_);
    return diskReads_;
}

std::int64_t FileSnapshotCache::statusQueries() const {
    std::lock_guard guard(lock_);
    return statusQueries_;
}

}  // namespace kestrune
