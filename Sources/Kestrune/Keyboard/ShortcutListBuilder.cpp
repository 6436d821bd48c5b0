/*
 * Lays out the editor's list as a flat sequence of labels, headers and rows, either from search
 * results or for browsing. `search` turns each hit into an item through `row` and spends one limit
 * across its three sections. `browse` starts with the remaps, then uses `appendRows` for either
 * the expanded groups or the configured entries. Which groups are open and how many rows each may
 * show come in as arguments, so a caller reveals more by building the list again with other
 * values.
 */
#include "Kestrune/Keyboard/ShortcutListBuilder.hpp"

#include <algorithm>

namespace kestrune {
namespace {

using Item = ShortcutListItem;

Item row(const ShortcutSearch::Hit& hit) {
    return std::visit(
        [](const auto& kind) -> Item {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, ShortcutSearch::Kind::Command>) {
                return Item{Item::Command{kind.id, std::nullopt}};
            } else if constexpr (std::is_same_v<Kind, ShortcutSearch::Kind::Remap>) {
                return Item{Item::Remap{kind.id}};
            } else if constexpr (std::is_same_v<Kind, ShortcutSearch::Kind::Tool>) {
                return Item{Item::Hold{kind.id, std::nullopt}};
            } else {
                // Takes whichever alternative is left, which must have a `role` member for this to
                // compile.
                return Item{Item::Fixed{kind.role, std::nullopt}};
            }
        },
        hit.kind.value);
}

// The rows of one group: its commands, hold keys and roles, each carrying the group.
void appendRows(std::vector<Item>& items, const std::optional<std::string>& group,
                const std::vector<std::string>& commandIDs, const std::vector<std::string>& holds,
                const std::vector<std::string>& fixed) {
    // Commands come first, then hold keys, then roles; `browse` picks a group's first row by the
    // same precedence.
    for (const auto& id : commandIDs) items.push_back(Item{Item::Command{id, group}});
    for (const auto& id : holds) items.push_back(Item{Item::Hold{id, group}});
    for (const auto& role : fixed) items.push_back(Item{Item::Fixed{role, group}});
}

}  // namespace

std::vector<ShortcutListItem> ShortcutListBuilder::search(const ShortcutSearch::Results& results, int limit) {
    // The order of this array is the order of priority, since earlier sections use up the limit
    // first.
    const std::vector<ShortcutSearch::Hit>* sections[] = {&results.bestHits, &results.keyHits, &results.nameHits};
    const char* titles[] = {"Best match", "Keys and combinations", "Commands"};
    std::size_t total = results.bestHits.size() + results.keyHits.size() + results.nameHits.size();
    if (total == 0) return {Item{Item::Empty{kNoMatch}}};

    std::vector<Item> items;
    std::size_t shown = 0;
    for (std::size_t section = 0; section < 3; ++section) {
        const auto& hits = *sections[section];
        // Signed arithmetic lets a negative limit yield no room instead of wrapping round. With
        // 20, 15 and 40 hits and a limit of 30, the sections get 20, 10 and none, and the last one
        // loses its label too.
        auto room = static_cast<long long>(limit) - static_cast<long long>(shown);
        if (hits.empty() || room <= 0) continue;
        // The flag is false for the first label actually added, whichever section that is, and
        // true for later ones.
        items.push_back(Item{Item::Label{titles[section], !items.empty()}});
        std::size_t count = std::min(hits.size(), static_cast<std::size_t>(room));
        for (std::size_t i = 0; i < count; ++i) items.push_back(row(hits[i]));
        shown += count;
    }
    // Counts hits from cut and skipped sections alike: 75 hits with 30 shown leave 45.
    if (shown < total) items.push_back(Item{Item::More{std::nullopt, static_cast<int>(total - shown)}});
    return items;
}

std::vector<ShortcutListItem> ShortcutListBuilder::browse(bool showAll, const std::vector<Uuid>& remapIDs,
                                                          const std::vector<RecentShortcut>& recent,
                                                          const std::vector<Group>& groups,
                                                          const std::set<std::string>& expanded,
                                                          const std::vector<std::string>& configuredCommandIDs,
                                                          const std::vector<std::string>& holds,
                                                          const std::vector<std::string>& fixed,
                                                          const std::map<std::string, int>& groupLimits) {
    std::vector<Item> items{Item{Item::Label{"Custom remaps", false}}, Item{Item::Draft{}}};
    if (!recent.empty()) {
        items.push_back(Item{Item::Label{"Recently added", false}});
        for (const auto& entry : recent) items.push_back(Item{Item::Recent{entry}});
        items.push_back(Item{Item::RecentDivider{}});
    }
    // The ids are not checked against `recent`, so a remap in both lists gets a row in each place.
    for (const auto& id : remapIDs) items.push_back(Item{Item::Remap{id}});

    if (showAll) {
        for (const auto& group : groups) {
            // Names the group's leading entry by a type prefix and its id, as in "command:" and
            // the id. The header carries it even when the group is collapsed.
            std::optional<std::string> firstRow;
            if (!group.commandIDs.empty()) {
                firstRow = "command:" + group.commandIDs.front();
            } else if (!group.holds.empty()) {
                firstRow = "tool:" + group.holds.front();
            } else if (!group.fixed.empty()) {
                firstRow = "fixed:" + group.fixed.front();
            } else {
                // A group with nothing in it gets no header.
                continue;
            }
            items.push_back(Item{Item::Header{group.key, firstRow}});
            if (!expanded.count(group.key)) continue;
            auto limitEntry = groupLimits.find(group.key);
            // A group without an entry starts at `kStep` rows, and a negative entry counts as 0,
            // keeping the cast below in range.
            int limit = std::max(0, limitEntry == groupLimits.end() ? kStep : limitEntry->second);
            std::size_t shown = std::min(group.commandIDs.size(), static_cast<std::size_t>(limit));
            std::vector<std::string> visible(group.commandIDs.begin(),
                                             group.commandIDs.begin() + static_cast<std::ptrdiff_t>(shown));
            // The limit cuts only the commands; hold keys and roles appear in full. With 75
            // commands, 2 hold keys and a limit of 60, the list shows 60 commands, both hold keys,
            // then a show-more row for 15.
            appendRows(items, group.key, visible, group.holds, group.fixed);
            if (shown < group.commandIDs.size()) {
                items.push_back(Item{Item::More{group.key, static_cast<int>(group.commandIDs.size() - shown)}});
            }
        }
        items.push_back(Item{Item::Spacer{}});
        return items;
    }

    // In this mode `groups`, `expanded` and `groupLimits` play no part: rows carry no group,
    // nothing is cut, and a section without entries loses its label.
    if (!configuredCommandIDs.empty()) {
        items.push_back(Item{Item::Label{"Lightroom Shortcut Remapping", true}});
        appendRows(items, std::nullopt, configuredCommandIDs, {}, {});
    }
    if (!holds.empty() || !fixed.empty()) {
        items.push_back(Item{Item::Label{"Kestrune Quick Edit", true}});
        appendRows(items, std::nullopt, {}, holds, fixed);
    }
    return items;
}

std::string ShortcutListBuilder::moreLabel(int remaining) {
    // Exactly 30 still gives the short form. Beyond that the second number includes the rows about
    // to appear: 75 gives "Show 30 more · 75 left".
    if (remaining <= kStep) return "Show " + std::to_string(remaining) + " more";
    return "Show " + std::to_string(kStep) + " more \u00B7 " + std::to_string(remaining) + " left";
}

}  // namespace kestrune
