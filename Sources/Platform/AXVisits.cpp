/*
 * Admits each element to a walk once: null, repeated and over-limit elements answer false. Repeats
 * are tested before the limit, so they never set exhausted_.
 */
#include "Platform/AXVisits.hpp"

namespace kestrune {

bool AXVisits::enter(const AXElementRef& element) {
    if (!element) return false;
    const std::size_t key = element->hash();
    auto [first, last] = seen_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (axEqual(it->second, element)) return false;
    }
    if (entered_ >= limit_) {
        exhausted_ = true;
        return false;
    }
    seen_.emplace(key, element);
    ++entered_;
    return true;
}

}  // namespace kestrune
