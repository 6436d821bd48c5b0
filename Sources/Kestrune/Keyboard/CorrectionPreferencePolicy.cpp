/*
 * Resolves the stored hold keys in a fixed order, exposure, white balance, crop, then the brush
 * scrubs, so that a later key steps aside when an earlier one already has its code. The correction
 * readers compare with the resolved codes before them, and the forms without key arguments work
 * out that chain themselves. Giving way changes just the returned key: nothing is written back, so
 * a stored choice returns once its code is free. saveActivationKey is the one method here that
 * writes.
 */
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"

#include "Platform/UserDefaults.hpp"

#include <array>
#include <set>

namespace kestrune {
namespace {

// The key of one scrub, given the codes of the three corrections' keys.
ScrubActivationKey scrubBinding(const UserDefaults& defaults, bool feather, const std::set<std::int64_t>& corrections) {
    const std::string base = feather ? "brushFeatherScrub" : "brushSizeScrub";
    std::set<std::int64_t> taken = corrections;
    if (feather) {
        // The feather scrub avoids the size scrub's resolved key. The recursion is one level deep,
        // because the size branch looks at the stored feather code and does not call back.
        taken.insert(scrubBinding(defaults, false, corrections).keyCode);
    } else if (auto stored = CorrectionPreferencePolicy::storedInteger(defaults, "brushFeatherScrubKey");
               stored && *stored >= 0 && *stored <= 65535) {
        taken.insert(*stored);  // as stored: the feather key is not resolved further here
    }
    const std::int64_t code = CorrectionPreferencePolicy::storedInteger(defaults, base + "Key").value_or(feather ? 50 : 6);
    // The range is tested before the cast, which would otherwise wrap: 65542 would become 6.
    if (code >= 0 && code <= 65535) {
        auto key = ScrubActivationKey::make(static_cast<std::uint16_t>(code),
                                            CorrectionPreferencePolicy::storedText(defaults, base + "Label"));
        if (key && !taken.count(key->keyCode)) return *key;
    }
    // At most four codes are taken, so the list of six always yields a key.
    static constexpr std::array<std::uint16_t, 6> kSizeFallbacks = {6, 2, 3, 5, 4, 9};
    static constexpr std::array<std::uint16_t, 6> kFeatherFallbacks = {50, 3, 5, 4, 9, 6};
    // The first untaken code wins and carries no label. With 50, 14 and 7 held by corrections and
    // 6 by the size scrub, the feather scrub skips 50 and gets 3.
    for (std::uint16_t fallback : feather ? kFeatherFallbacks : kSizeFallbacks) {
        if (!taken.count(fallback)) return ScrubActivationKey{fallback, std::nullopt};
    }
    return ScrubActivationKey{feather ? std::uint16_t{6} : std::uint16_t{9}, std::nullopt};
}

}  // namespace

std::optional<std::int64_t> CorrectionPreferencePolicy::storedInteger(const UserDefaults& defaults,
                                                                      const std::string& key) {
    auto value = defaults.object(key);
    if (!value || !value->integerValue()) return std::nullopt;
    return *value->integerValue();
}

std::optional<std::string> CorrectionPreferencePolicy::storedText(const UserDefaults& defaults, const std::string& key) {
    auto value = defaults.object(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

std::optional<bool> CorrectionPreferencePolicy::storedBoolean(const UserDefaults& defaults, const std::string& key) {
    auto value = defaults.object(key);
    if (!value || !value->boolValue()) return std::nullopt;
    return *value->boolValue();
}

ScrubActivationKey CorrectionPreferencePolicy::activationKey(const UserDefaults& defaults) {
    auto code = storedInteger(defaults, kCodeKey);
    std::optional<std::string> label;
    if (auto caption = defaults.dictionary(kCaptionKey); caption && code) {
        auto captionCode = caption->find("code");
        auto captionLabel = caption->find("label");
        // The label counts when the caption was written for this same code: a caption for 13
        // beside a stored code of 14 is ignored. Each iterator is compared with end() before it is
        // used.
        if (captionCode != caption->end() && captionCode->second.integerValue() &&
            *captionCode->second.integerValue() == *code && captionLabel != caption->end() &&
            captionLabel->second.stringValue()) {
            label = *captionLabel->second.stringValue();
        }
    }
    return ScrubActivationKey::restored(code, label);
}

void CorrectionPreferencePolicy::saveActivationKey(const ScrubActivationKey& key, UserDefaults& defaults) {
    // The code goes last, so whoever reads the new code finds its caption already stored; between
    // the two writes a changed code disagrees with the caption, and activationKey drops the label.
    defaults.set(kCaptionKey, PlistValue(PlistValue::Dictionary{{"code", static_cast<std::int64_t>(key.keyCode)},
                                                                {"label", key.label()}}));
    defaults.set(kCodeKey, PlistValue(static_cast<std::int64_t>(key.keyCode)));
}

ScrubActivationKey CorrectionPreferencePolicy::whiteBalanceKey(const UserDefaults& defaults) {
    return whiteBalanceKey(defaults, activationKey(defaults).keyCode);
}

ScrubActivationKey CorrectionPreferencePolicy::whiteBalanceKey(const UserDefaults& defaults, std::uint16_t exposure) {
    // A missing code becomes 14 before restored sees it, since restored would turn a missing code
    // into the standard exposure key.
    ScrubActivationKey stored =
        ScrubActivationKey::restored(storedInteger(defaults, "correctionWBKey").value_or(14),
                                     storedText(defaults, "correctionWBLabel"));
    if (stored.keyCode != exposure) return stored;
    // Two outcomes are enough to differ from exposure: both on 14 gives 12, both on 13 gives 14.
    return ScrubActivationKey{static_cast<std::uint16_t>(exposure == 14 ? 12 : 14), std::nullopt};
}

ScrubActivationKey CorrectionPreferencePolicy::cropKey(const UserDefaults& defaults) {
    const std::uint16_t exposure = activationKey(defaults).keyCode;
    return cropKey(defaults, exposure, whiteBalanceKey(defaults, exposure).keyCode);
}

ScrubActivationKey CorrectionPreferencePolicy::cropKey(const UserDefaults& defaults, std::uint16_t exposure,
                                              std::uint16_t whiteBalance) {
    const std::int64_t code = storedInteger(defaults, "correctionCropKey").value_or(7);
    if (code >= 0 && code <= 65535) {
        auto key = ScrubActivationKey::make(static_cast<std::uint16_t>(code),
                                            storedText(defaults, "correctionCropLabel"));
        if (key && key->keyCode != exposure && key->keyCode != whiteBalance) return *key;
    }
    // Three candidates and two keys to avoid: one is always free.
    for (std::uint16_t fallback : {7, 15, 17}) {
        // A crop key on 7 with exposure on 7 and white balance on 14 moves to 15; with white
        // balance on 15 it moves to 17.
        if (fallback != exposure && fallback != whiteBalance) return ScrubActivationKey{fallback, std::nullopt};
    }
    return ScrubActivationKey{17, std::nullopt};
}

ScrubActivationKey CorrectionPreferencePolicy::brushKey(const UserDefaults& defaults, bool feather) {
    const std::uint16_t exposure = activationKey(defaults).keyCode;
    const std::uint16_t whiteBalance = whiteBalanceKey(defaults, exposure).keyCode;
    const std::uint16_t crop = cropKey(defaults, exposure, whiteBalance).keyCode;
    // The three codes are distinct by now, since each reader avoided those before it.
    return scrubBinding(defaults, feather, {exposure, whiteBalance, crop});
}

}  // namespace kestrune
