#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

class UserDefaults;

// The hold corrections' stored keys (exposure, white balance, crop, the brush scrubs), each giving
// way to the keys read before it, and the typed reads every hold-key reader shares. A stored value of another type counts as missing.
struct CorrectionPreferencePolicy {
    static constexpr const char* kCodeKey = "correctionActivationKeyCode";
    static constexpr const char* kCaptionKey = "correctionActivationKeyCaption";

    // "correctionActivationKeyCode", with the "label" of "correctionActivationKeyCaption" only
    // while that dictionary's "code" is the stored code; the standard key (W) when no supported
    // code is stored.
    static ScrubActivationKey activationKey(const UserDefaults& defaults);
    // Writes the caption dictionary ("code", "label"), then the code.
    static void saveActivationKey(const ScrubActivationKey& key, UserDefaults& defaults);

    // "correctionWBKey" and "correctionWBLabel"; E (14) by default. A key equal to the exposure
    // key gives way to E, or to Q (12) when the exposure key is E.
    static ScrubActivationKey whiteBalanceKey(const UserDefaults& defaults);
    // "correctionCropKey" and "correctionCropLabel"; X (7) by default. A key equal to the
    // exposure or white-balance key gives way to the first free of X, R (15) and T (17).
    static ScrubActivationKey cropKey(const UserDefaults& defaults);
    // The same two readers given the keys they avoid, already read.
    static ScrubActivationKey whiteBalanceKey(const UserDefaults& defaults, std::uint16_t exposure);
    static ScrubActivationKey cropKey(const UserDefaults& defaults, std::uint16_t exposure, std::uint16_t whiteBalance);
    // The brush scrubs' keys. Size: "brushSizeScrubKey"/"brushSizeScrubLabel", Z (6) by default.
    // Feather: "brushFeatherScrubKey"/"brushFeatherScrubLabel", the grave accent key (50) by
    // default. A key taken by a correction (or by the other scrub) gives way to the first free key
    // of a fixed list.
    static ScrubActivationKey brushKey(const UserDefaults& defaults, bool feather);

    // The value under `key` when it is stored as an integer.
    static std::optional<std::int64_t> storedInteger(const UserDefaults& defaults, const std::string& key);
    // The value under `key` when it is stored as a text.
    static std::optional<std::string> storedText(const UserDefaults& defaults, const std::string& key);
    // The value under `key` when it is stored as a Boolean.
    static std::optional<bool> storedBoolean(const UserDefaults& defaults, const std::string& key);
};

}  // namespace kestrune
