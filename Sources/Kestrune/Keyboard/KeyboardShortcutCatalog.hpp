#pragma once

#include "Kestrune/Keyboard/KeyboardCommand.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Rows of the documented catalog that Lightroom lists once per module (same title, documented key
// and required tool) count as one action: a key assigned to one of them acts in every module of
// the group, unless another row of the group has a key of its own.
struct KeyboardShortcutCatalog {
    // The modules in which the command's key acts (empty for every module), given the keys
    // assigned by command id. Callers use the result as a set. Any thread.
    static std::vector<std::string> allowedModules(const KeyboardCommand& command, const AssignedShortcuts& assigned);

    // The four "Switch to … view" rows that repeat the keys of the "Enter Library … view" rows; the
    // shortcut editor lists them only while they hold a key.
    static const std::set<std::string>& redundantIDs();

    // The catalog rows grouped by their route (title, documented key code translated to the
    // layout current at first use, modifier bits, required tool), each group in catalog order and
    // the groups in the order of their first rows. Rows without a documented key or with an
    // unavailable reason are in no group. Built once.
    static const std::vector<std::vector<KeyboardCommand>>& groups();
    // Groups `rows` by route, their documented key codes translated through `localization` (rows
    // with a menu path keep theirs).
    static std::vector<std::vector<KeyboardCommand>> group(const std::vector<KeyboardCommand>& rows,
                                                           const std::map<std::uint16_t, std::uint16_t>& localization);
    // The built-in command that carries a documented command out, as a candidate id.
    static std::optional<std::string> builtInRoute(const KeyboardCommand& command);
    // The title under which the shortcut editor lists a command, so that every message naming it
    // names it alike: a built-in command that carries out a documented action by that action's
    // title, any other by its own; in its display form.
    static std::string listedTitle(const KeyboardCommand& command);

    // What the shortcut editor lists: each documented action once (by its assigned rows and
    // built-in twin, the assigned menu commands that are that action and no other, or else its
    // twin or first row), then the built-in commands no action brought in.
    struct Presentation {
        std::vector<KeyboardCommand> catalog;  // in order; no id twice
        // Listed command id to the first row of the documented action it stands for.
        std::map<std::string, KeyboardCommand> documented;
    };
    // `assigned`: the ids of the commands that have a key; `menuCommands`: the commands read from
    // Lightroom's menus. Key codes are compared on the current layout.
    static Presentation presentation(const std::set<std::string>& assigned, const std::vector<KeyboardCommand>& menuCommands);
    // The same over given groups and layout translation.
    static Presentation presentation(const std::vector<std::vector<KeyboardCommand>>& groups,
                                     const std::set<std::string>& assigned,
                                     const std::vector<KeyboardCommand>& menuCommands,
                                     const std::map<std::uint16_t, std::uint16_t>& localization);
};

// The wording through which every shortcut message and title passes: a text beginning with
// "Key already assigned: " reads "Shortcut already assigned: " and the same rest.
std::string shortcutEnglish(std::string_view text);

}  // namespace kestrune
