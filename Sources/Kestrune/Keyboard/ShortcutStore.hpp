#pragma once

#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/KeyboardRemap.hpp"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class UserDefaults;

// Every keyboard assignment of the user: the key of each command, the commands switched off and
// the key remaps.
struct ShortcutStoreState {
    std::int64_t version = 2;
    AssignedShortcuts commands;         // command id to key
    std::vector<std::string> disabled;  // ids whose key stays assigned but is switched off
    std::vector<KeyboardRemap> remaps;  // in the user's order

    // Version 2, nothing assigned.
    static ShortcutStoreState empty() { return {}; }
    bool isDisabled(const std::string& id) const;

    bool operator==(const ShortcutStoreState&) const = default;
};

// The stored form: {"version": number, "commands": {id: shortcut}, "disabled": [id],
// "remaps": [remap]}; all four keys are required when reading, any version is accepted.
void to_json(nlohmann::json& json, const ShortcutStoreState& state);
void from_json(const nlohmann::json& json, ShortcutStoreState& state);

// A loaded state with its enabled command keys (its commands less the disabled ids).
struct LoadedAssignments {
    ShortcutStoreState state;
    AssignedShortcuts enabled;
};

// Loads, migrates and updates the assignments stored as JSON data under "keyboard.assignments.v2".
// Every operation works on the user-defaults store it is given and reads it afresh.
class ShortcutStore {
public:
    static constexpr const char* kAssignmentsKey = "keyboard.assignments.v2";
    static constexpr const char* kLegacyBackupKey = "keyboard.assignments.legacyBackup.v1";
    // Values found under kAssignmentsKey that could not be read, kept (as an array, oldest first)
    // before anything overwrote them.
    static constexpr const char* kUnreadableBackupKey = "keyboard.assignments.unreadable.v1";
    static constexpr const char* kLegacyCommandPrefix = "keyboard.command.";
    static constexpr const char* kLegacyActionPrefix = "shortcut.";
    static constexpr const char* kLegacyDisabledKey = "keyboard.disabledCommands.v1";
    static constexpr const char* kLegacyRemapsKey = "keyboard.remaps.v1";

    // The stored state. Data that does not read gives the empty state and stays where it is; no
    // data at all runs the one-time migration of the older keys. Never fails.
    static ShortcutStoreState load(UserDefaults& defaults);
    // The same state, shared: repeated loads of unchanged stored bytes are served without decoding
    // them again.
    static std::shared_ptr<const ShortcutStoreState> loadShared(UserDefaults& defaults);
    // The loaded state with its enabled command keys, shared in the same way.
    static std::shared_ptr<const LoadedAssignments> loadAssignments(UserDefaults& defaults);
    // Loads, applies `change` once to a copy, normalises its disabled ids (once each, ascending)
    // and stores it as version 2 unless nothing changed and data is stored already. Unreadable
    // stored data is kept under kUnreadableBackupKey before it is overwritten.
    static void update(UserDefaults& defaults, const std::function<void(ShortcutStoreState&)>& change);
    // Whether data is stored under kAssignmentsKey that does not read (so that `load` gives the empty
    // state in its place).
    static bool holdsUnreadableData(const UserDefaults& defaults);
    // The one-time migration of the older keyboard keys; run by `load` when no data is stored.
    static ShortcutStoreState migrate(UserDefaults& defaults);

    // Decodes stored data; none when it does not read.
    static std::optional<ShortcutStoreState> decode(const std::vector<std::uint8_t>& data);
    // Encodes a state as UTF-8 JSON; none when it cannot be encoded.
    static std::optional<std::vector<std::uint8_t>> encode(const ShortcutStoreState& state);
};

}  // namespace kestrune
