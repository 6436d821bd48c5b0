/*
 * Compares the remaps and commands before and after an edit, and folds the differences into a
 * short list with the newest row first. The two lists `recentChanges` returns have the form
 * `applying` takes, which drops the removed items and passes each added one through `remembering`.
 * No state is kept here, so the caller holds the list between calls. `dialogRows` stands apart and
 * only chooses rows of keycaps.
 */
#include "Kestrune/Keyboard/ShortcutEditRules.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// The ids of `from` that `without` lacks, as remap items ordered by their text form.
std::vector<RecentShortcut> remapsMissing(const std::set<Uuid>& from, const std::set<Uuid>& without) {
    std::vector<std::string> texts;
    for (const auto& id : from) {
        if (!without.count(id)) texts.push_back(id.string());
    }
    // Sorting the texts makes the order independent of how `Uuid` itself compares.
    std::sort(texts.begin(), texts.end());
    std::vector<RecentShortcut> items;
    // Each text came from `string()` above, so the unchecked dereference relies on `parse`
    // accepting that form.
    for (const auto& text : texts) items.push_back(RecentShortcut::remap(*Uuid::parse(text)));
    return items;
}

// The ids of `from` that `without` lacks, as command items in ascending order.
std::vector<RecentShortcut> commandsMissing(const std::set<std::string>& from, const std::set<std::string>& without) {
    std::vector<RecentShortcut> items;
    // A set iterates in ascending order, so no sort is needed here.
    for (const auto& id : from) {
        if (!without.count(id)) items.push_back(RecentShortcut::command(id));
    }
    return items;
}

}  // namespace

ShortcutEditRules::Changes ShortcutEditRules::recentChanges(const std::set<Uuid>& oldRemaps,
                                                            const std::set<Uuid>& newRemaps,
                                                            const std::set<std::string>& oldCommands,
                                                            const std::set<std::string>& newCommands) {
    Changes changes;
    changes.added = remapsMissing(newRemaps, oldRemaps);
    auto addedCommands = commandsMissing(newCommands, oldCommands);
    changes.added.insert(changes.added.end(), addedCommands.begin(), addedCommands.end());
    changes.removed = remapsMissing(oldRemaps, newRemaps);
    auto removedCommands = commandsMissing(oldCommands, newCommands);
    changes.removed.insert(changes.removed.end(), removedCommands.begin(), removedCommands.end());
    return changes;
}

std::vector<RecentShortcut> ShortcutEditRules::remembering(const RecentShortcut& item,
                                                           const std::vector<RecentShortcut>& recent) {
    std::vector<RecentShortcut> result{item};
    for (const auto& other : recent) {
        // Skipping the older copy makes a repeated item move up instead of appearing twice: C
        // remembered in A, B, C gives C, A, B, while a new D gives D, A, B.
        if (!(other == item)) result.push_back(other);
    }
    if (result.size() > kRecentLimit) result.resize(kRecentLimit);
    return result;
}

std::vector<RecentShortcut> ShortcutEditRules::applying(const std::vector<RecentShortcut>& recent,
                                                        const std::vector<RecentShortcut>& added,
                                                        const std::vector<RecentShortcut>& removed) {
    std::vector<RecentShortcut> result;
    for (const auto& item : recent) {
        if (std::find(removed.begin(), removed.end(), item) == removed.end()) result.push_back(item);
    }
    // Removal comes first, so it frees places before the limit applies, and the last item added
    // ends up in front: A, B, C without B and with D, E added becomes E, D, A.
    for (const auto& item : added) result = remembering(item, result);
    return result;
}

std::vector<std::vector<std::string>> ShortcutEditRules::dialogRows(const std::vector<std::string>& keys,
                                                                    const std::vector<std::string>& existingKeys) {
    std::vector<std::vector<std::string>> rows;
    bool anyNew = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
        return std::find(existingKeys.begin(), existingKeys.end(), key) == existingKeys.end();
    });
    // When every new key is already in use, one row says it all; an empty `keys` adds no row
    // either.
    if (anyNew) rows.push_back(keys);
    if (!existingKeys.empty()) rows.push_back(existingKeys);
    return rows;
}

}  // namespace kestrune
