#pragma once

#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/KeyboardRemap.hpp"
#include "Kestrune/Keyboard/ShortcutConflict.hpp"
#include "Kestrune/Keyboard/ShortcutScope.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kestrune {

class UserDefaults;

// Operations over the stored keyboard assignments: command lookup, assignment writes, the hold
// keys, key resolution by module and tool, conflicts, free keys and relocation, standing
// conflicts. Every operation reads the user-defaults store it is given afresh. Main thread.
struct KeyboardAssignments {
    // Posted by the shortcut recorder after it took a key from another assignment or moved it.
    static constexpr const char* didReplaceShortcut = ShellNotifications::didReplaceShortcut;
    // Posted when the shortcut editor page is left or its window closes.
    static constexpr const char* panelDidClose = ShellNotifications::shortcutsPanelDidClose;

    // Escape, Caps Lock and Function: no assignment may take them, whatever the modifiers.
    static constexpr std::array<std::uint16_t, 3> kSystemKeyCodes = {53, 57, 63};
    static constexpr const char* kSystemKeyTitle = "System key / exit mode";
    static constexpr const char* kSavedAssignmentTitle = "Saved assignment";
    static constexpr const char* kRemapEnglishTitle = "custom remap";

    // --- Lookup and writes ---

    // The command an id stands for: "menu." ids among Lightroom's menu commands (the live catalog
    // for the standard user defaults, the menu rows saved in any other store); other ids among the
    // built-in commands, then the documented catalog. None for an unknown id.
    static std::optional<KeyboardCommand> command(const std::string& id, UserDefaults& defaults);
    // Assigns `shortcut` to the command (its disabled mark stays), or without one removes the
    // command's key and its disabled mark.
    static void save(const std::optional<RecordedShortcut>& shortcut, const std::string& id, UserDefaults& defaults);
    // Switches a command on or off; its key stays.
    static void setEnabled(bool enabled, const std::string& id, UserDefaults& defaults);
    // Replaces the remap list.
    static void setRemaps(const std::vector<KeyboardRemap>& remaps, UserDefaults& defaults);
    // The stored command keys, without the disabled ones unless `includeDisabled`.
    static AssignedShortcuts configured(UserDefaults& defaults, bool includeDisabled);
    // The enabled command keys, shared: served without copying while the stored bytes are unchanged.
    static std::shared_ptr<const AssignedShortcuts> enabledAssignments(UserDefaults& defaults);
    // The five hold keys ("exposure", "wb", "cropHold", "size", "feather") with their key codes.
    static std::vector<std::pair<std::string, std::uint16_t>> holdKeys(const UserDefaults& defaults);
    // A hold key's title; any other id unchanged.
    static std::string holdTitle(const std::string& id);

    // The plug-in action sent for a pressed key: the built-in tool toggles switch, every other
    // command sends its own plug-in action.
    static std::optional<std::string> sdkAction(const KeyboardCommand& command);

    // --- Resolution ---

    // Among the commands sharing a pressed key, the one that acts in Lightroom's current module and
    // tool: candidates in id order, the first whose scope matches, else the first. None for no
    // candidate; a single candidate is returned without looking at its scope.
    static std::optional<KeyboardCommand> resolve(std::vector<KeyboardCommand> candidates,
                                                  const AssignedShortcuts& assigned,
                                                  const std::optional<std::string>& module,
                                                  const std::optional<std::string>& tool);

    // --- Conflicts ---

    static bool isSystemKey(std::uint16_t keyCode);

    // Who else owns `key` for an assignment in `role`, leaving out the assignment being edited
    // (`excluding`, a command or hold-key id) and the remap being edited. Commands count only where
    // their scope overlaps `scope` (by default the edited command's, else everywhere). Advisory
    // owners (a remap's output, every owner of a target key) only when asked for.
    static std::optional<ShortcutConflict> assignmentConflict(const RecordedShortcut& key, KeyRole role,
                                                              const std::optional<std::string>& excluding,
                                                              const std::optional<Uuid>& remapID,
                                                              const std::optional<ShortcutScope>& scope,
                                                              UserDefaults& defaults, bool includeAdvisory);
    // The name of the other owners of `key` as a source key (English with `englishOnly`), or none.
    static std::optional<std::string> conflict(const RecordedShortcut& key, const std::optional<std::string>& excluding,
                                               const std::optional<Uuid>& remapID, UserDefaults& defaults,
                                               bool englishOnly);

    // --- Free keys and relocation ---

    // Why a key cannot take the other owner of a conflict.
    struct UsedBy {
        std::string owners;  // the English form of the conflict that names them
        bool operator==(const UsedBy&) const = default;
    };
    struct LightroomUses {
        std::string title;
        bool operator==(const LightroomUses&) const = default;
    };
    struct SameKey {
        bool operator==(const SameKey&) const = default;
    };
    using FreeKeyIssue = std::variant<UsedBy, LightroomUses, SameKey>;

    // Whether `key`, offered for the other owner, is free while `taking` is being taken from it.
    static std::optional<FreeKeyIssue> freeKeyIssue(const RecordedShortcut& key, const RecordedShortcut& taking,
                                                    UserDefaults& defaults);
    // Moves the owner named by `conflict` from `from` to `to`; false (and nothing changed) when
    // `to` is not free, the conflict names no single movable owner, that owner no longer holds
    // `from`, or its remap is gone.
    static bool relocate(const ShortcutConflict& conflict, const RecordedShortcut& from, const RecordedShortcut& to,
                         UserDefaults& defaults);

    // --- Standing conflicts ---

    // Every command row (by id) and remap row ("remap:" and its id) whose key another enabled owner
    // with an overlapping scope shares, with the names of those owners.
    static std::map<std::string, ShortcutConflict> standingConflicts(UserDefaults& defaults);

    // --- Duplicate keys ---

    // Every command row (by id) and enabled remap row ("remap:" and its id) whose exact key (key code
    // and every modifier bit) another enabled command, enabled remap source or hold key also has,
    // whatever their scopes. Hold keys count as owners but are never in the set.
    static std::set<std::string> duplicateKeyRows(UserDefaults& defaults);
};

}  // namespace kestrune
