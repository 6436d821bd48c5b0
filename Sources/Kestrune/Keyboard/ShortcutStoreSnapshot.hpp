#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

class UserDefaults;

// The twelve keyboard settings at one moment: the stored assignments, the crop-commit option and
// the ten hold-key settings. A key missing from `values` was absent when the snapshot was taken.
struct ShortcutStoreSnapshot {
    static constexpr const char* kAssignmentsKey = "keyboard.assignments.v2";
    static constexpr const char* kCropCommitOnRepeatKey = "keyboard.cropCommitOnRepeat";
    static constexpr std::array<const char*, 2> fixedKeys = {kAssignmentsKey, kCropCommitOnRepeatKey};
    // The activation keys of the exposure, white-balance and crop corrections and of the brush size
    // and feather scrubs, each with its recorded label. Keyboard presets carry the same ten keys.
    static constexpr std::array<const char*, 10> holdKeyNames = {
        "correctionActivationKeyCode", "correctionActivationKeyCaption", "correctionWBKey",
        "correctionWBLabel",           "correctionCropKey",              "correctionCropLabel",
        "brushSizeScrubKey",           "brushSizeScrubLabel",            "brushFeatherScrubKey",
        "brushFeatherScrubLabel",
    };

    // The stored assignments as their raw bytes.
    struct Data {
        std::vector<std::uint8_t> bytes;
        bool operator==(const Data&) const = default;
    };
    // Restored as an array of texts; a capture never makes one.
    struct Strings {
        std::vector<std::string> values;
        bool operator==(const Strings&) const = default;
    };
    struct Bool {
        bool value = false;
        bool operator==(const Bool&) const = default;
    };
    // A hold-key value in its binary property-list encoding.
    struct Plist {
        std::vector<std::uint8_t> bytes;
        bool operator==(const Plist&) const = default;
    };
    using Value = std::variant<Data, Strings, Bool, Plist>;

    std::map<std::string, Value> values;

    bool operator==(const ShortcutStoreSnapshot&) const = default;

    // The present keyboard settings. Loads the assignments first, so that a first load's migration of
    // the older keys has run and the snapshot sees the current form.
    static ShortcutStoreSnapshot capture(UserDefaults& defaults);
    // Replaces the twelve settings by the snapshot's, as one change: a key the snapshot lacks ends
    // absent, and so does a hold-key value that no longer decodes.
    void restore(UserDefaults& defaults) const;
};

}  // namespace kestrune
