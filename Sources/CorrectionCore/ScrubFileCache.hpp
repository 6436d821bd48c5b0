#pragma once

#include "Platform/Files.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

// The process's cache of the small exchange files of the correction mode folders: a file is read
// again only when the file system says it changed (another inode, size, modification or
// status-change time, to the nanosecond), so a poll of an unchanged folder reads nothing.
//
// Only regular files of at most `kMaximumSize` bytes are read, never through a final symbolic
// link and never waiting on a special file (a FIFO, a device). Any thread: the lock guards the
// entries and the counter and is never held while the file system is asked or a file is read.
class ScrubFileCache {
public:
    static constexpr std::int64_t kMaximumSize = 2048;

    static ScrubFileCache& shared();
    ScrubFileCache() = default;
    ScrubFileCache(const ScrubFileCache&) = delete;
    ScrubFileCache& operator=(const ScrubFileCache&) = delete;

    // The file's bytes; null when it does not exist, is no regular file, is larger than
    // `kMaximumSize` or cannot be read. A file that no longer exists loses its entry; a file that
    // cannot be read leaves the cache as it was.
    std::shared_ptr<const std::string> data(const std::string& path);
    // Forgets every entry; the counter keeps its value.
    void removeAll();
    // How many times a file was read from the disk since the cache was made.
    std::int64_t diskReads() const;

private:
    struct Entry {
        Files::FileStatus status;
        std::shared_ptr<const std::string> data;
    };
    mutable std::mutex lock_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::int64_t diskReads_ = 0;
};

}  // namespace kestrune
