#pragma once

#include "Platform/PlistValue.hpp"

#include <string>

namespace kestrune {

class UserDefaults;

// Keeps setting values that could not be read before anything overwrites them: under a backup key
// of their own, as an array of the kept values, oldest first, each value once.
struct UnreadableSettingBackup {
    // Adds `value` to the array under `backupKey` (unless it is there already) among the writes
    // about to be made; a single value found there is kept as the array's first member.
    static void keep(const UserDefaults& defaults, const std::string& backupKey, const PlistValue& value,
                     PlistValue::Dictionary& writes);
};

}  // namespace kestrune
