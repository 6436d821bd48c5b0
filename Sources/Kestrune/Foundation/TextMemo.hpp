#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrune {

// A thread-safe memo of values by text, for values that depend only on their key: it is dropped
// whole when it reaches `kLimit` entries instead of being trimmed entry by entry.
template <class Value>
class TextMemo {
public:
    static constexpr std::size_t kLimit = 16384;

    std::optional<Value> find(std::string_view key) const {
        std::shared_lock lock(mutex_);
        auto found = entries_.find(key);
        if (found == entries_.end()) return std::nullopt;
        return found->second;
    }
    void store(std::string_view key, Value value) {
        std::unique_lock lock(mutex_);
        if (entries_.size() >= kLimit) entries_.clear();
        entries_.insert_or_assign(std::string(key), std::move(value));
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> entries_;
};

}  // namespace kestrune
