#include "Platform/FileSnapshotCache.hpp"

namespace kestrune {

std::shared_ptr<const std::string> FileSnapshotCache::read(const std::string& path, std::uintmax_t maximumSize) {
    auto status = Files::status(path.c_str());
    if (!status || !status->regular || status->size < 0 || static_cast<std::uintmax_t>(status->size) > maximumSize) {
        std::lock_guard guard(lock_);
        entries_.erase(path);
        return nullptr;
    }
    {
        std::lock_guard guard(lock_);
        if (auto found = entries_.find(path); found != entries_.end() && found->second.status == *status) {
            return found->second.data;
        }
    }
    // The status is taken before the read: a change during the read leaves a status that the next
    // query no longer matches, so the newer bytes are read then.
    auto bytes = Files::readRegularFile(path, maximumSize);
    if (!bytes) return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*bytes));
    std::lock_guard guard(lock_);
    ++diskReads_;
    if (entries_.size() >= capacity_ && !entries_.contains(path)) entries_.clear();
    entries_[path] = Entry{*status, shared};
    return shared;
}

void FileSnapshotCache::removeAll() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

std::int64_t FileSnapshotCache::diskReads() const {
    std::lock_guard guard(lock_);
    return diskReads_;
}

}  // namespace kestrune
