#pragma once

#include <cstdint>

namespace kestrune {

// What input does while a hold runs. Stand-in until the hold rules are built: the shortcut
// modifier test alone.
struct ScrubInputPolicy {
    // Shift, Control, Option or Command (any bit of 0x1E0000); Caps Lock, Fn and the keypad flag
    // do not count.
    static bool hasShortcutModifier(std::uint64_t flags) { return (flags & 0x1E0000) != 0; }
};

}  // namespace kestrune
