#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The activation key of a hold correction or brush scrub: one of the 67 supported macOS virtual
// key codes (letters, digits, punctuation and keypad keys) and, for the 21 keys whose cap depends
// on the keyboard layout, the label the user's layout showed when the key was recorded.
//
// A recorded label is kept only when it looks like a key cap: not empty, at most 3 characters and
// 16 bytes of UTF-8, and no control, white-space, line-break or private-use scalar. Two keys are
// equal when code and recorded label are (an absent label equals only an absent label).
struct ScrubActivationKey {
    std::uint16_t keyCode = 13;
    std::optional<std::string> recordedLabel;

    // The key, or none when the code is not one of the supported keys. A fixed-label key ignores
    // `label`; a layout key keeps it only when it looks like a key cap.
    static std::optional<ScrubActivationKey> make(std::uint16_t keyCode, std::optional<std::string> label);
    // The key a stored code and label describe, or the standard key when the code is absent,
    // outside 0...65535 or unsupported. Never fails.
    static ScrubActivationKey restored(std::optional<std::int64_t> code, std::optional<std::string> label);
    // Key code 13 (W) without a recorded label: the initial binding of every hold.
    static ScrubActivationKey standard() { return ScrubActivationKey{}; }

    // Whether `label` would be kept as the recorded label of a layout key.
    static bool isPlausibleKeyCap(const std::string& label);
    // Whether the key's cap depends on the keyboard layout.
    static bool isLayoutKey(std::uint16_t keyCode);

    // The recorded label when present, otherwise the table's label of the key code.
    std::string label() const;

    bool operator==(const ScrubActivationKey&) const = default;
};

}  // namespace kestrune
