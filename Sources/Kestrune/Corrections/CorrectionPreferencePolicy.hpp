#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

class UserDefaults;

// The exposure correction's stored activation key, and the typed reads every hold-key reader
// shares. A stored value of another type counts as missing.
struct CorrectionPreferencePolicy {
    static constexpr const char* kCodeKey = "correctionActivationKeyCode";
    static constexpr const char* kCaptionKey = "correctionActivationKeyCaption";

    // "correctionActivationKeyCode", with the "label" of "correctionActivationKeyCaption" only
    // while that dictionary's "code" is the stored code; the standard key (W) when no supported
    // code is stored.
    static ScrubActivationKey activationKey(const UserDefaults& defaults);
    // Writes the caption dictionary ("code", "label"), then the code.
    static void saveActivationKey(const ScrubActivationKey& key, UserDefaults& defaults);

    // The value under `key` when it is stored as an integer.
    static std::optional<std::int64_t> storedInteger(const UserDefaults& defaults, const std::string& key);
    // The value under `key` when it is stored as a text.
    static std::optional<std::string> storedText(const UserDefaults& defaults, const std::string& key);
    // The value under `key` when it is stored as a Boolean.
    static std::optional<bool> storedBoolean(const UserDefaults& defaults, const std::string& key);
};

}  // namespace kestrune
