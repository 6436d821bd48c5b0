#pragma once

#include "Platform/AXElement.hpp"

#include <cstddef>
#include <unordered_map>

namespace kestrune {

// The elements one walk of an application's Accessibility tree has entered. The application
// answers for its tree, and nothing stops it from listing an element below itself or one
// element below many parents: a walk that enters each element at most once, and no more than
// its limit in all, ends whatever the tree's links are.
class AXVisits {
public:
    explicit AXVisits(std::size_t limit) : limit_(limit) {}

    // Whether the walk may enter `element`, which then counts as entered: never a null handle,
    // one entered before, or any element once `limit` were entered.
    bool enter(const AXElementRef& element);
    std::size_t entered() const { return entered_; }
    // Whether the limit turned an element away.
    bool exhausted() const { return exhausted_; }

private:
    std::size_t limit_;
    std::size_t entered_ = 0;
    bool exhausted_ = false;
    // By the handles' hash, which equal handles share; handles are compared with `axEqual`.
    std::unordered_multimap<std::size_t, AXElementRef> seen_;
};

}  // namespace kestrune
