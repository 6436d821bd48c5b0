#pragma once

#include "Platform/Files.hpp"
#include "Platform/FolderChanges.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrune {

// Small files that are polled many times a second, each read from the disk again only when the
// file system says it changed: another inode, size, modification or status-change time, to the
// nanosecond. A poll of an unchanged file costs one status query instead of opening and reading it.
//
// With `StatusQueries::unlessWatched`, where the system reports the changes of a folder and of the
// path to it (FolderChanges), the cache watches the folders of the files it holds, and a file for which no change was reported is given
// without asking the file system at all (a missing one as well: its absence is remembered until a
// change is reported). Such a file is still asked for its status once a second,
// for what a watch cannot see (a change made through a hard link, a file system that reports
// nothing). With `StatusQueries::everyRead` every read asks the file system for the file's status.
//
// Only regular files are read, never through a final symbolic link and never waiting on a special
// file (a FIFO, a device). Any thread: the lock guards the entries, the folders' watches and the
// counters and is never held while a file's status is asked or a file is read.
//
// Bound: a read gives the file as it is, except that a change no watch reports shows at most 1 s late.
class FileSnapshotCache {
public:
    enum class StatusQueries {
        unlessWatched,  // a file of a watched folder is trusted while no change is reported, up to 1 s
        everyRead,      // every read asks for the file's status
    };
    using SteadyClock = std::chrono::steady_clock;
    // Where the second of trust is measured: the steady clock, unless a test gives its own.
    using Now = std::function<SteadyClock::time_point()>;

    // The cache forgets every entry when it would hold more than `capacity` files.
    explicit FileSnapshotCache(std::size_t capacity = 256, StatusQueries queries = StatusQueries::unlessWatched,
                               Now now = SteadyClock::now)
        : capacity_(capacity), watches_(queries == StatusQueries::unlessWatched), now_(std::move(now)) {}
    FileSnapshotCache(const FileSnapshotCache&) = delete;
    FileSnapshotCache& operator=(const FileSnapshotCache&) = delete;

    // The file's bytes; null when it does not exist, is no regular file, is larger than
    // `maximumSize` or cannot be read. A file that no longer exists or is too large loses its
    // entry; a file that cannot be read leaves the cache as it was.
    std::shared_ptr<const std::string> read(const std::string& path, std::uintmax_t maximumSize);
    // Forgets every entry; the counter keeps its value.
    void removeAll();
    // How many times a file was read from the disk since the cache was made.
    std::int64_t diskReads() const;
    // How many times a file's status was asked since the cache was made.
    std::int64_t statusQueries() const;

private:
    struct Entry {
        Files::FileStatus status;
        std::shared_ptr<const std::string> data;
        // No change to the file was reported since its status was taken in a watched folder.
        bool trusted = false;
        SteadyClock::time_point checkedAt;
    };
    struct Folder {
        explicit Folder(const std::string& path) : changes(path) {}
        FolderChanges changes;
        std::uint64_t reported = 0;  // how many times changes were reported
    };
    // Takes the changes reported for `folder` and withdraws trust from the files they concern,
    // watching the folder first when `watch` says so; the folder while it is watched, null
    // otherwise. Folders are never removed, so the answer keeps its identity.
    Folder* takeReportedChanges(const std::string& folder, bool watch);

    std::size_t capacity_;
    bool watches_;
    Now now_;
    mutable std::mutex lock_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::map<std::string, Folder, std::less<>> folders_;
    std::int64_t diskReads_ = 0;
    std::int64_t statusQueries_ = 0;
};

}  // namespace kestrune
