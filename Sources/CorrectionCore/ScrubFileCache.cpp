/*
 * Serves file contents by path, forwarding to one snapshot cache that holds the entries and the
 * read counter, with the size limit applied on every read.
 */
#include "CorrectionCore/ScrubFileCache.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

ScrubFileCache& ScrubFileCache::shared() {
    static SharedInstance<ScrubFileCache> instance;
    return instance.get([] { return std::make_shared<ScrubFileCache>(); });
}

std::shared_ptr<const std::string> ScrubFileCache::data(const std::string& path) {
    return files_.read(path, static_cast<std::uintmax_t>(kMaximumSize));
}

void ScrubFileCache::removeAll() { files_.removeAll(); }

std::int64_t ScrubFileCache::diskReads() const { return files_.diskReads(); }

}  // namespace kestrune
