#include "CorrectionCore/ScrubFileCache.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

ScrubFileCache& ScrubFileCache::shared() {
    static SharedInstance<ScrubFileCache> instance;
    return instance.get([] { return std::make_shared<ScrubFileCache>(); });
}

std::shared_ptr<const std::string> ScrubFileCache::data(const std::string& path) {
    auto status = Files::status(path);
    if (!status || !status->regular || status->size > kMaximumSize) {
        std::lock_guard guard(lock_);
        entries_.erase(path);
        return nullptr;
    }
    std::optional<Entry> cached;
    {
        std::lock_guard guard(lock_);
        if (auto found = entries_.find(path); found != entries_.end()) cached = found->second;
    }
    if (cached && cached->status == *status) return cached->data;
    auto bytes = Files::readRegularFile(path, static_cast<std::uintmax_t>(kMaximumSize));
    if (!bytes) return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*bytes));
    std::lock_guard guard(lock_);
    ++diskReads_;
    entries_[path] = Entry{*status, shared};
    return shared;
}

void ScrubFileCache::removeAll() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

std::int64_t ScrubFileCache::diskReads() const {
    std::lock_guard guard(lock_);
    return diskReads_;
}

}  // namespace kestrune
