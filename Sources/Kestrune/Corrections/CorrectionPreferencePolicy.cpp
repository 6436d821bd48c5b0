#include "Kestrune/Corrections/CorrectionPreferencePolicy.hpp"

#include "Kestrune/Corrections/StoredHoldKey.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {

ScrubActivationKey CorrectionPreferencePolicy::activationKey(const UserDefaults& defaults) {
    auto code = storedHoldKeyCode(defaults, "correctionActivationKeyCode");
    std::optional<std::string> label;
    if (auto caption = defaults.dictionary("correctionActivationKeyCaption"); caption && code) {
        auto captionCode = caption->find("code");
        auto captionLabel = caption->find("label");
        if (captionCode != caption->end() && captionCode->second.integerValue() &&
            *captionCode->second.integerValue() == *code && captionLabel != caption->end() &&
            captionLabel->second.stringValue()) {
            label = *captionLabel->second.stringValue();
        }
    }
    return ScrubActivationKey::restored(code, label);
}

}  // namespace kestrune
