/*
 * Walks an accessibility tree from the given roots and returns the first dialog-like element that
 * the caller's callback accepts. One vector is both the work queue and the record of elements
 * already met, so entries stay in it and an element reachable by two paths is queued once. Roots
 * are tested in a pass of their own, so a matching root wins over a match nested beneath an
 * earlier root.
 */
#include "Kestrune/Widget/NativeSyncDialogSearch.hpp"

#include <utility>

namespace kestrune {

bool NativeSyncDialogSearch::isDialogRole(const std::string& role) {
    return role == AXRole::window || role == AXRole::sheet || role == "AXDialog";
}

bool NativeSyncDialogSearch::isContainerRole(const std::string& role) {
    return isDialogRole(role) || role == AXRole::group || role == "AXSplitGroup";
}

AXElementRef NativeSyncDialogSearch::find(const std::vector<AXElementRef>& roots, const Same& same, const Role& role,
                                          const Matches& matches, const Children& children) {
    std::vector<std::pair<AXElementRef, int>> queue;
    auto enqueue = [&](const std::vector<AXElementRef>& elements, int depth) {
        for (const auto& element : elements) {
            // Checked before each append, so one element with hundreds of children cannot push the
            // queue past its limit; the remainder is dropped.
            if (queue.size() >= kMaximumQueued) return;
            if (!element) continue;
            bool queued = false;
            for (const auto& [existing, existingDepth] : queue) {
                if (same(existing, element)) {
                    queued = true;
                    break;
                }
            }
            if (!queued) queue.emplace_back(element, depth);
        }
    };
    enqueue(roots, 0);
    // First the roots themselves.
    for (const auto& [element, depth] : queue) {
        if (isDialogRole(role(element)) && matches(element)) return element;
    }
    // Then everything beneath the containers, breadth first, while the queue grows.
    for (std::size_t index = 0; index < queue.size(); ++index) {
        // Copied out of the queue because enqueue below may reallocate the vector, which would
        // leave a reference dangling.
        const AXElementRef element = queue[index].first;
        const int depth = queue[index].second;
        const std::string elementRole = role(element);
        if (!isContainerRole(elementRole)) continue;
        if (isDialogRole(elementRole) && matches(element)) return element;
        // An element at depth 7 still queues its children at depth 8; those are tested but not
        // expanded.
        if (depth <= kMaximumDescentDepth && queue.size() < kMaximumQueued) enqueue(children(element), depth + 1);
    }
    return nullptr;
}

}  // namespace kestrune
