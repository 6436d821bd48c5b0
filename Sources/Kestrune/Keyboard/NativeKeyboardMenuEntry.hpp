#pragma once

#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class UserDefaults;

// One command item of Lightroom's menu bar: the titles that lead to it, the key its menu shows and
// whether it was enabled when the menus were last read. Identified by `id`.
struct NativeKeyboardMenuEntry {
    static constexpr const char* kSavedKey = "keyboard.menuCatalog.v1";

    std::vector<std::string> path;  // raw titles, the menu-bar title first
    std::optional<RecordedShortcut> shortcut;
    bool enabled = true;

    // "menu." and the 64 lower-case hexadecimal digits of the SHA-256 of the path's id forms joined
    // by line feeds. Depends on the path alone.
    std::string id() const;
    // The command form: title the last path part, category "Lightroom menu · " and the first part.
    KeyboardCommand command() const;

    // The id form of one title: "…" as "...", white space runs as one space, trimmed, an undo or
    // redo title cut to its first word.
    static std::string normalized(std::string_view title);
    // The id of a path, whether or not an entry holds it.
    static std::string idForPath(const std::vector<std::string>& path);

    // The entries saved under "keyboard.menuCatalog.v1", in stored order, Lightroom paths only;
    // empty when nothing usable is stored. Only reads.
    static std::vector<NativeKeyboardMenuEntry> saved(const UserDefaults& defaults);
    // Whether a path names a command of Lightroom's own menus.
    static bool isLightroomPath(const std::vector<std::string>& path);
    // Whether such a command may be offered to the user for a key.
    static bool isSelectablePath(const std::vector<std::string>& path);

    bool operator==(const NativeKeyboardMenuEntry&) const = default;
};

// The stored form: {"path": [title], "shortcut": shortcut (left out when absent), "enabled": Boolean}.
// Reading requires "path" and "enabled"; a missing or null "shortcut" reads as none; other keys are ignored.
void to_json(nlohmann::json& json, const NativeKeyboardMenuEntry& entry);
void from_json(const nlohmann::json& json, NativeKeyboardMenuEntry& entry);

}  // namespace kestrune
