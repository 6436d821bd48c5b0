/*
 * Extends the array stored under a backup key by one value and puts the result into the caller's
 * pending writes; the defaults themselves are only read.
 */
#include "Kestrune/Keyboard/UnreadableSettingBackup.hpp"

#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {

void UnreadableSettingBackup::keep(const UserDefaults& defaults, const std::string& backupKey, const PlistValue& value,
                                   PlistValue::Dictionary& writes) {
    PlistValue::Array kept;
    if (auto existing = defaults.object(backupKey)) {
        if (auto array = existing->arrayValue()) {
            kept = *array;
        } else {
            kept.push_back(*existing);
        }
    }
    // A value kept before adds no write, so meeting it again does not grow the array.
    if (std::find(kept.begin(), kept.end(), value) != kept.end()) return;
    kept.push_back(value);
    writes[backupKey] = PlistValue(std::move(kept));
}

}  // namespace kestrune
