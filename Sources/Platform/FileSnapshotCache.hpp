#pragma once

#include "Platform/Files.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrune {

// Small files that are polled many times a second, each read from the disk again only when the
// file system says it changed: another inode, size, modification or status-change time, to the
// nanosecond. A poll of an unchanged file costs one status query instead of opening and reading it.
//
// Only regular files are read, never through a final symbolic link and never waiting on a special
// file (a FIFO, a device). Any thread: the lock guards the entries and the counter and is never held
// while the file system is asked or a file is read.
class FileSnapshotCache {
public:
    // The cache forgets every entry when it would hold more than `capacity` files.
    explicit FileSnapshotCache(std::size_t capacity = 256) : capacity_(capacity) {}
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

private:
    struct Entry {
        Files::FileStatus status;
        std::shared_ptr<const std::string> data;
    };
    std::size_t capacity_;
    mutable std::mutex lock_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::int64_t diskReads_ = 0;
};

}  // namespace kestrune
