// Rows whose exact key is used more than once, for the shortcut editor's duplicate marks.
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"

#include "Kestrune/Keyboard/ShortcutStore.hpp"

namespace kestrune {

std::set<std::string> KeyboardAssignments::duplicateKeyRows(UserDefaults& defaults) {
    auto loaded = ShortcutStore::loadAssignments(defaults);
    // Key signature "<key code>:<modifiers>" to the rows on it; a hold key is an unnamed occupant.
    std::map<std::string, std::vector<std::optional<std::string>>> occupants;
    auto signature = [](std::uint16_t keyCode, std::uint64_t modifiers) {
        return std::to_string(keyCode) + ":" + std::to_string(modifiers);
    };
    for (const auto& [id, shortcut] : loaded->enabled) occupants[signature(shortcut.keyCode, shortcut.modifiers)].emplace_back(id);
    for (const auto& remap : loaded->state.remaps) {
        if (!remap.enabled) continue;
        occupants[signature(remap.source.keyCode, remap.source.modifiers)].emplace_back("remap:" + remap.id.string());
    }
    for (const auto& [id, keyCode] : holdKeys(defaults)) occupants[signature(keyCode, 0)].emplace_back(std::nullopt);

    std::set<std::string> rows;
    for (const auto& [key, owners] : occupants) {
        if (owners.size() < 2) continue;
        for (const auto& owner : owners) {
            if (owner) rows.insert(*owner);
        }
    }
    return rows;
}

}  // namespace kestrune
