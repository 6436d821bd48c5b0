/*
 * Copies the keyboard settings into typed values and later writes them back. Capturing runs a load
 * first for its side effect, then reads each setting and leaves out the absent ones. Restoring
 * turns the values into one set of writes, and any known key without a write becomes a removal in
 * the same call.
 */
#include "Kestrune/Keyboard/ShortcutStoreSnapshot.hpp"

#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {

ShortcutStoreSnapshot ShortcutStoreSnapshot::capture(UserDefaults& defaults) {
    ShortcutStoreSnapshot snapshot;
    ShortcutStore::loadShared(defaults);
    if (auto data = defaults.data(kAssignmentsKey)) snapshot.values.emplace(kAssignmentsKey, Data{std::move(*data)});
    // Presence is tested separately, so that a stored false is kept apart from a missing option.
    if (defaults.contains(kCropCommitOnRepeatKey)) {
        snapshot.values.emplace(kCropCommitOnRepeatKey, Bool{defaults.boolean(kCropCommitOnRepeatKey)});
    }
    for (const char* key : holdKeyNames) {
        auto value = defaults.object(key);
        if (!value) continue;
        std::string encoded = value->toBinary();
        // A value the encoder cannot write is left out.
        if (encoded.empty()) continue;
        snapshot.values.emplace(key, Plist{std::vector<std::uint8_t>(encoded.begin(), encoded.end())});
    }
    return snapshot;
}

void ShortcutStoreSnapshot::restore(UserDefaults& defaults) const {
    PlistValue::Dictionary writes;
    for (const auto& [key, value] : values) {
        if (const auto* data = std::get_if<Data>(&value)) {
            writes[key] = PlistValue(data->bytes);
        } else if (const auto* strings = std::get_if<Strings>(&value)) {
            PlistValue::Array array(strings->values.begin(), strings->values.end());
            writes[key] = PlistValue(std::move(array));
        } else if (const auto* flag = std::get_if<Bool>(&value)) {
            writes[key] = PlistValue(flag->value);
        } else if (const auto* plist = std::get_if<Plist>(&value)) {
            // A value that does not parse gets no write, so the removal pass below picks up its
            // key.
            if (auto decoded = PlistValue::parse(std::string(plist->bytes.begin(), plist->bytes.end()))) {
                writes[key] = std::move(*decoded);
            }
        }
    }
    std::vector<std::string> removals;
    // Must run after `writes` is complete, or keys about to be restored would be listed for
    // removal too.
    auto removeUnlessWritten = [&](const char* key) {
        if (!writes.count(key)) removals.emplace_back(key);
    };
    std::for_each(fixedKeys.begin(), fixedKeys.end(), removeUnlessWritten);
    std::for_each(holdKeyNames.begin(), holdKeyNames.end(), removeUnlessWritten);
    defaults.setMany(writes, removals);
}

}  // namespace kestrune
