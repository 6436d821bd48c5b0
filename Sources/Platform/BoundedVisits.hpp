#pragma once

#include <cstddef>
#include <unordered_map>

namespace kestrune {

// The nodes one walk of a tree has entered, where another party answers for the tree's links:
// nothing stops it from listing a node below itself or one node below many parents. A walk that
// enters each node at most once, and no more than its limit in all, ends whatever the links are.
//
// `Identity` says which handles stand for one node: `Identity::same(entered, handle)`, and
// `Identity::hash(handle)`, equal for handles that are the same (others may share it too).
template <class Handle, class Identity>
class BoundedVisits {
public:
    explicit BoundedVisits(std::size_t limit) : limit_(limit) {}

    // Whether the walk may enter `handle`, which then counts as entered: never a null handle, one
    // entered before, or any once `limit` were entered.
    bool enter(const Handle& handle) {
        if (!handle) return false;
        const std::size_t key = Identity::hash(handle);
        auto [first, last] = seen_.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (Identity::same(it->second, handle)) return false;
        }
        if (entered_ >= limit_) {
            exhausted_ = true;
            return false;
        }
        seen_.emplace(key, handle);
        ++entered_;
        return true;
    }
    std::size_t entered() const { return entered_; }
    // Whether the limit turned a handle away.
    bool exhausted() const { return exhausted_; }

private:
    std::size_t limit_;
    std::size_t entered_ = 0;
    bool exhausted_ = false;
    std::unordered_multimap<std::size_t, Handle> seen_;
};

}  // namespace kestrune
