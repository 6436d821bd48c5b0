#pragma once

#include "Platform/Files.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace kestrune {

// Small files that are polled many times a second, each read from the disk again only when the
// file system says it changed: another inode, size, modification or status-change time, to the
// nanosecond. A poll of an unchanged file costs one status query instead of opening and reading it.
//
// Where the system reports changes to a folder's entries (inotify), the cache watches the folders of
// the files it holds and every folder above them, and a file for which no change was reported is
// given without asking the file system at all. Such a file is still asked for its status once a
// second, for what a watch cannot see (a change made through a hard link, a file system that
// reports nothing, a folder renamed while its watch was being set).
//
// Only regular files are read, never through a final symbolic link and never waiting on a special
// file (a FIFO, a device). Any thread: the lock guards the entries, the watches and the counters and
// is never held while a file's status is asked, a folder is watched or a file is read.
class FileSnapshotCache {
public:
    // The cache forgets every entry when it would hold more than `capacity` files.
    explicit FileSnapshotCache(std::size_t capacity = 256);
    ~FileSnapshotCache();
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
    using SteadyClock = std::chrono::steady_clock;
    struct Entry {
        Files::FileStatus status;
        std::shared_ptr<const std::string> data;
        // The watch of the file's folder while no change to the file was reported since its status
        // was taken; -1 otherwise.
        int watch = -1;
        SteadyClock::time_point checkedAt;
    };
    struct Folder {
        std::string path;
        std::uint64_t changes = 0;  // changes reported for any entry of the folder
        bool files = false;         // reports the changes of its files, not only renames and removals
    };
    void takeReportedChanges();
    void forgetFolders(const std::string& top);
    int trustedWatch(int watch, std::uint64_t changes);
    void watchFolder(const std::string& folder);

    std::size_t capacity_;
    int notifications_ = -1;
    mutable std::mutex lock_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::map<int, Folder> folders_;
    std::map<std::string, int, std::less<>> watches_;
    std::set<std::string, std::less<>> unwatchable_;  // folders whose files are always asked
    std::int64_t diskReads_ = 0;
    std::int64_t statusQueries_ = 0;
};

}  // namespace kestrune
