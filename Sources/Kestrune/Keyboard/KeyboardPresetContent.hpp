#pragma once

#include "Kestrune/Keyboard/PresetValue.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

struct NativeKeyboardMenuEntry;
class UserDefaults;

// The whole keyboard setup a preset holds: the assignments, the menu path of each Lightroom menu
// command among them, the ten hold-key settings and the crop-commit option.
struct KeyboardPresetContent {
    ShortcutStoreState store;
    // For each "menu." id of `store` whose menu row was known when it was captured: the titles down to it.
    std::map<std::string, std::vector<std::string>> menuPaths;
    // Hold-key settings by user-defaults key; only the ten hold keys are captured or written.
    std::map<std::string, PresetValue> hold;
    std::optional<bool> cropCommitOnRepeat;

    bool operator==(const KeyboardPresetContent&) const = default;

    // The live keyboard settings. A hold-key value that does not convert is left out.
    static KeyboardPresetContent capture(UserDefaults& defaults);
    // Replaces the live keyboard settings by this content, as one change: the assignments as stored
    // here (version 2), the hold keys and the option it holds, every other of the twelve keys
    // removed. False, and nothing written, when the assignments cannot be encoded.
    bool write(UserDefaults& defaults) const;
    // A copy whose menu commands carry the ids of the items that `catalog` (Lightroom's menus now)
    // holds for their paths, with no menu paths left.
    KeyboardPresetContent resolved(const std::vector<NativeKeyboardMenuEntry>& catalog) const;
    // Whether the two set up the keyboard alike: equal commands, the same disabled ids in any order
    // and number, equal remaps in order, equal hold values and option. The store version and the
    // menu paths do not count.
    bool sameKeys(const KeyboardPresetContent& other) const;
    // A cheap summary of the live keyboard settings, compared only within one run: it changes with
    // the stored assignment bytes and with any hold key or the option, without decoding anything.
    static std::uint64_t fingerprint(const UserDefaults& defaults);

    // The same content with only the four modifier-key bits in every key: how keys from outside
    // (an imported file) enter.
    KeyboardPresetContent withModifierKeysOnly() const;
};

// JSON: {"store": state, "menuPaths": {id: [title]}, "hold": {key: value}, "cropCommitOnRepeat":
// Boolean (left out when absent)}. Every key is optional when reading (a null reads as missing); a
// present value of the wrong form throws the JSON reader's error.
void to_json(nlohmann::json& json, const KeyboardPresetContent& content);
void from_json(const nlohmann::json& json, KeyboardPresetContent& content);

}  // namespace kestrune
