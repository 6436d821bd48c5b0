#pragma once

#include "Platform/PlistValue.hpp"

#include <string>
#include <vector>

namespace kestrune {

class UserDefaults;

// The reset values of the application's settings, the keys a reset removes, the reset
// itself, and the two readers needed before any settings page ran.
struct KestruneDefaultSettings {
    // The 36 settings and their reset values; a new map on every read.
    static PlistValue::Dictionary values();
    // The keys removed on reset: the older per-command key settings of the built-in commands,
    // then the fixed keys.
    static const std::vector<std::string>& clearedKeys();
    // Resets `defaults`: removes every "keyboard.command." key and the cleared keys, stores an
    // empty keyboard assignment state, then the reset values.
    static void apply(UserDefaults& defaults);
    // Registers the three sync-exclusion defaults (process-wide, never written to disk).
    static void registerExclusionDefaults(UserDefaults& defaults);
    // "commandDoubleTapAutoSyncEnabled" when it is stored as a Boolean (or the number 0 or 1), else true.
    static bool commandDoubleTapEnabled(const UserDefaults& defaults);
};

}  // namespace kestrune
