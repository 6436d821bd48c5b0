/*
 * Reads and writes hold-key settings in the user defaults as typed values. The three typed reads
 * give the same empty result for a missing value and for one of another type, so a caller needs
 * one fallback for both. The activation key is put together from a code and a caption that are
 * stored apart, and saving writes both from one key.
 */
#include "Kestrune/Corrections/CorrectionPreferencePolicy.hpp"

#include "Platform/UserDefaults.hpp"

namespace kestrune {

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
        // The codes are compared so that a caption left over from another key is not shown for
        // this one: with code 13 stored and a caption for code 12, the label stays empty and only
        // the code reaches restored().
        if (captionCode != caption->end() && captionCode->second.integerValue() &&
            *captionCode->second.integerValue() == *code && captionLabel != caption->end() &&
            captionLabel->second.stringValue()) {
            label = *captionLabel->second.stringValue();
        }
    }
    return ScrubActivationKey::restored(code, label);
}

void CorrectionPreferencePolicy::saveActivationKey(const ScrubActivationKey& key, UserDefaults& defaults) {
    // When the key changes, the caption names the new code while the old code is still stored; a
    // read between the two writes gives the old key without a label, not a mixed pair.
    defaults.set(kCaptionKey, PlistValue(PlistValue::Dictionary{{"code", static_cast<std::int64_t>(key.keyCode)},
                                                                {"label", key.label()}}));
    defaults.set(kCodeKey, PlistValue(static_cast<std::int64_t>(key.keyCode)));
}

}  // namespace kestrune
