#pragma once

#include "Platform/PlistValue.hpp"
#include "Platform/Uuid.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class UserDefaults;

// A named set of exclusions the user keeps to apply again. Its exclusions are kept as given.
struct SyncExclusionPreset {
    Uuid id;
    std::string name;
    std::set<std::string> exclusions;
    bool operator==(const SyncExclusionPreset&) const = default;
};

// The exclusion presets in the user defaults: "syncExclusionPresets", data holding a compact
// JSON array of {"exclusions", "id", "name"} objects with sorted keys.
struct SyncExclusionPresetStore {
    static constexpr const char* kKey = "syncExclusionPresets";
    // Where a stored value that cannot be read is kept when a save replaces it, so that a damaged
    // list of presets is never simply lost.
    static constexpr const char* kUnreadableKey = "syncExclusionPresets.unreadable";

    // The stored presets; the empty list when there are none or the value cannot be read.
    static std::vector<SyncExclusionPreset> load(const UserDefaults& defaults);
    // Stores the list (nothing is written when it cannot be encoded). A stored value that cannot
    // be read is first kept under kUnreadableKey.
    static void save(const std::vector<SyncExclusionPreset>& presets, UserDefaults& defaults);

    // The JSON bytes of a list, or none (a name or id that is not UTF-8).
    static std::optional<std::string> encode(const std::vector<SyncExclusionPreset>& presets);
    // The list of a stored value, or none when it is not data holding such a list.
    static std::optional<std::vector<SyncExclusionPreset>> decode(const PlistValue& stored);
};

}  // namespace kestrune
