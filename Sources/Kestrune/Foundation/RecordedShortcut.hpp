#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// One keyboard key with its modifiers, as stored in the settings, shown on key caps and matched
// against key events.
struct RecordedShortcut {
    // Modifier-flag bits in the platform's device-independent numbering.
    static constexpr std::uint64_t kShift = 0x20000;
    static constexpr std::uint64_t kControl = 0x40000;
    static constexpr std::uint64_t kOption = 0x80000;
    static constexpr std::uint64_t kCommand = 0x100000;
    // The four modifier keys; key events are matched on these bits only.
    static constexpr std::uint64_t kModifierKeyMask = 0x1E0000;

    std::uint16_t keyCode = 0;   // macOS virtual key code
    std::uint64_t modifiers = 0;  // every stored bit; other bits than the four are carried along
    std::string keyName;          // the key's name as it was recorded

    // The modifier glyphs in the order ⌃ ⌥ ⇧ ⌘, then the key's display name: Shift-Command-K reads ⇧⌘K.
    std::string label() const;
    // The printable name of a key: a fixed name for 36 special keys; otherwise an all-ASCII
    // fallback as it is; otherwise the Latin name of the key in the current ASCII-capable layout,
    // or the fallback when there is none. Any thread.
    static std::string displayName(std::uint16_t code, std::string_view fallback);

    // The same key with only the Shift, Control, Option and Command bits of its modifiers: the form
    // in which a key from outside (older settings, imported files) enters the assignments, so that
    // what conflicts and what fires agree.
    RecordedShortcut withModifierKeysOnly() const;

    // Equality compares all three fields, the recorded name and every modifier bit included.
    bool operator==(const RecordedShortcut&) const = default;

    // The stored form: {"keyCode": 0...65535, "modifiers": non-negative integer, "keyName": text}.
    nlohmann::json toJson() const;
    // Reads the stored form; none when a key is missing or of the wrong type or out of range.
    static std::optional<RecordedShortcut> fromJson(const nlohmann::json& json);
};

// JSON hooks. Reading throws the JSON reader's error (a nlohmann::json::exception) for a missing
// key, a value of the wrong type, a key code outside 0...65535 or negative modifiers.
void to_json(nlohmann::json& json, const RecordedShortcut& shortcut);
void from_json(const nlohmann::json& json, RecordedShortcut& shortcut);

}  // namespace kestrune
