/*
 * Ties each tool to one text form; reading a text back tries the listed tools in turn, so a new
 * enumerator needs both a case in the switch and a place in the array.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// The Develop tools that a key can switch on and off through Lightroom's Tools menu.
enum class KeyboardToolToggle { crop, remove, masking, redEye };

inline constexpr std::array<KeyboardToolToggle, 4> kAllKeyboardToolToggles = {
    KeyboardToolToggle::crop, KeyboardToolToggle::remove, KeyboardToolToggle::masking, KeyboardToolToggle::redEye};

constexpr std::string_view toString(KeyboardToolToggle toggle) {
    switch (toggle) {
    case KeyboardToolToggle::crop: return "crop";
    case KeyboardToolToggle::remove: return "remove";
    case KeyboardToolToggle::masking: return "masking";
    case KeyboardToolToggle::redEye: return "redEye";
    }
    return "crop";
}

// Exact match, case included: "redEye" gives a tool, "redeye" gives none.
constexpr std::optional<KeyboardToolToggle> keyboardToolToggleFromString(std::string_view text) {
    for (auto toggle : kAllKeyboardToolToggles) {
        if (toString(toggle) == text) return toggle;
    }
    return std::nullopt;
}

}  // namespace kestrune
