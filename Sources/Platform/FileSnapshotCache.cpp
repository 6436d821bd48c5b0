#include "Platform/FileSnapshotCache.hpp"

namespace kestrune {

namespace {

// A file of a watched folder is still asked for its status this often, for what a watch cannot
// see: a change made through a hard link elsewhere, a file system that reports nothing.
constexpr auto kStatusInterval = std::chrono::seconds(1);
// Folders the cache watches at most (each takes one of the user's notification instances); the
// files of further folders are asked for their status.
constexpr std::size_t kMaximumFolders = 8;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::shared_ptr<const std::string> FileSnapshotCache::read(const std::string& path, std::uintmax_t maximumSize) {
    const auto now = now_();
    // Only a cache that watches folders needs the file's.
    const std::string folder = watches_ ? folderOf(path) : std::string();
    Folder* watched = nullptr;
    std::uint64_t reported = 0;
    // Only a watched folder's entries are ever trusted: a cache that asks on every read looks its
    // entry up once, after the status query.
    if (watches_) {
        std::lock_guard guard(lock_);
        watched = takeReportedChanges(folder, false);
        if (auto found = entries_.find(path);
            found != entries_.end() && found->second.trusted && now - found->second.checkedAt < kStatusInterval) {
            if (!found->second.data) return nullptr;  // known to be missing
            if (static_cast<std::uintmax_t>(found->second.status.size) > maximumSize) {
                entries_.erase(found);
                return nullptr;
            }
            return found->second.data;
        }
        if (watched) reported = watched->reported;
    }
    auto status = Files::status(path.c_str());
    std::unique_lock guard(lock_);
    ++statusQueries_;
    // The status speaks for the file until a change is reported, if the folder was watched when it
    // was taken and no change was reported while it was. The folder of a file that is there (or
    // missing from a folder that is) is watched from now on.
    auto trusted = [&] {
        if (!watches_) return false;
        Folder* current = takeReportedChanges(folder, true);
        return watched && current == watched && watched->reported == reported;
    };
    if (!status && watches_) {
        // A missing file of a watched folder is remembered as missing, as a file's status is.
        const bool vouched = trusted();
        if (vouched && (entries_.size() < capacity_ || entries_.contains(path))) {
            entries_[path] = Entry{Files::FileStatus{}, nullptr, true, now};
        } else {
            entries_.erase(path);
        }
        return nullptr;
    }
    if (!status || !status->regular || status->size < 0 || static_cast<std::uintmax_t>(status->size) > maximumSize) {
        entries_.erase(path);
        return nullptr;
    }
    if (auto found = entries_.find(path); found != entries_.end() && found->second.status == *status) {
        found->second.trusted = trusted();
        found->second.checkedAt = now;
        return found->second.data;
    }
    // The status is taken before the read: a change during the read leaves a status that the next
    // query no longer matches (and, in a watched folder, a reported change), so the newer bytes
    // are read then.
    guard.unlock();
    auto bytes = Files::readRegularFile(path.c_str(), maximumSize);
    guard.lock();
    if (!bytes) return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*bytes));
    ++diskReads_;
    if (entries_.size() >= capacity_ && !entries_.contains(path)) entries_.clear();
    entries_[path] = Entry{*status, shared, trusted(), now};
    return shared;
}

FileSnapshotCache::Folder* FileSnapshotCache::takeReportedChanges(const std::string& folder, bool watch) {
    auto known = folders_.find(folder);
    if (known == folders_.end()) {
        if (!watch || folders_.size() >= kMaximumFolders) return nullptr;
        known = folders_.try_emplace(folder, folder).first;
    }
    Folder& state = known->second;
    // A folder no longer watched (gone, moved, no notifications to be had) is watched again only
    // once a file of it is found, not on every read.
    if (!watch && !state.changes.watching()) return nullptr;
    auto report = state.changes.take();
    const std::string below = folder == "/" ? folder : folder + "/";
    if (report.everything) {
        // Every file below it is asked for its status again.
        for (auto entry = entries_.lower_bound(below); entry != entries_.end() && entry->first.starts_with(below); ++entry) {
            entry->second.trusted = false;
        }
    }
    for (const auto& name : report.entries) {
        if (auto entry = entries_.find(below + name); entry != entries_.end()) entry->second.trusted = false;
    }
    if (report.everything || !report.entries.empty()) ++state.reported;
    // A folder that cannot be watched (gone, or no notifications to be had) vouches for nothing.
    return state.changes.watching() ? &state : nullptr;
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
