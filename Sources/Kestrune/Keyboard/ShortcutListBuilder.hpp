#pragma once

#include "Kestrune/Keyboard/ShortcutListItem.hpp"
#include "Kestrune/Keyboard/ShortcutSearch.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// Builds the shortcut editor's list while no filter is in force: browsing, and search results.
// Pure functions; any thread.
struct ShortcutListBuilder {
    static constexpr int kStep = 30;  // rows a scope shows at first, and each show-more adds
    static constexpr const char* kNoMatch = "No commands match this filter.";

    // One group of the browsing list; `key` is its title, its scope for limits and its key among the
    // expanded groups.
    struct Group {
        std::string key;
        std::vector<std::string> commandIDs;
        std::vector<std::string> holds;
        std::vector<std::string> fixed;
        bool operator==(const Group&) const = default;
    };

    // "Best match", "Keys and combinations" and "Commands", sharing one limit in that order, and a
    // show-more row for the rest.
    static std::vector<ShortcutListItem> search(const ShortcutSearch::Results& results, int limit);
    // The remap draft, recent rows and remaps, then either every group (`showAll`: headers, and the
    // rows of the expanded ones up to their limits) or only what the user configured.
    static std::vector<ShortcutListItem> browse(bool showAll, const std::vector<Uuid>& remapIDs,
                                                const std::vector<RecentShortcut>& recent,
                                                const std::vector<Group>& groups, const std::set<std::string>& expanded,
                                                const std::vector<std::string>& configuredCommandIDs,
                                                const std::vector<std::string>& holds,
                                                const std::vector<std::string>& fixed,
                                                const std::map<std::string, int>& groupLimits);
    // "Show 12 more", or "Show 30 more · 45 left" beyond one step.
    static std::string moreLabel(int remaining);
};

}  // namespace kestrune
