#pragma once

#include "Platform/FileSnapshotCache.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrune {

// The process's cache of the small exchange files of the correction mode folders: every read asks
// the file system for the file's status, and the file is read again only when that status changed
// (see FileSnapshotCache), so a poll of an unchanged folder reads nothing. Only regular files of at most `kMaximumSize` bytes are read.
// Any thread.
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
    FileSnapshotCache files_{256, FileSnapshotCache::StatusQueries::everyRead};
};

}  // namespace kestrune
