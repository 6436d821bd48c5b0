#pragma once

#include "CorrectionCore/ScrubStatus.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace kestrune {

// What each input event does while a hold runs:
//
//   mouse button down (1, 3, 25)        exitAndConsumeClick
//   mouse moved (5)                     motion
//   key down (10)                       navigation key without modifier: navigation; else exitAndPass
//   key up (11)                         navigation key without modifier: pass; else exitAndPass
//   flags changed (12)                  Fn (63) without modifier: pass; else exitAndPass
//   anything else                       exitAndPass
struct ScrubInputPolicy {
    enum class DuringModeAction { motion, navigation, pass, exitAndPass, exitAndConsumeClick };

    // Left, right, down, up arrows, page up, page down, home, end.
    static constexpr std::array<std::int64_t, 8> navigationKeys = {123, 124, 125, 126, 116, 121, 115, 119};
    static constexpr std::uint64_t kShortcutModifiers = 0x1E0000;
    static constexpr std::int64_t kFunctionKey = 63;

    static DuringModeAction duringMode(std::uint32_t type, std::int64_t key, std::uint64_t flags);
    static bool isNavigationKey(std::int64_t key);
    // A navigation key and no shortcut modifier.
    static bool isNavigation(std::int64_t key, std::uint64_t flags);
    // Shift, Control, Option or Command; Caps Lock, Fn and the keypad flag do not count.
    static bool hasShortcutModifier(std::uint64_t flags) { return (flags & kShortcutModifiers) != 0; }
    // A record whose input mode is "blocked".
    static bool incompatibleContext(const std::optional<ScrubStatus>& status);
};

}  // namespace kestrune
