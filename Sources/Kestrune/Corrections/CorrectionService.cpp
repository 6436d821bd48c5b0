#include "Kestrune/Corrections/CorrectionService.hpp"

#include "Kestrune/Corrections/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Corrections/StoredHoldKey.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {

ScrubActivationKey CorrectionService::wbKey(const UserDefaults& defaults) {
    return readStoredHoldKey(defaults, "correctionWBKey", "correctionWBLabel", 14);
}

ScrubActivationKey CorrectionService::cropKey(const UserDefaults& defaults) {
    return readStoredHoldKey(defaults, "correctionCropKey", "correctionCropLabel", 7);
}

ScrubActivationKey CorrectionService::activationKey() const {
    const auto& defaults = UserDefaults::standard();
    switch (kind_) {
    case Kind::exposure: return CorrectionPreferencePolicy::activationKey(defaults);
    case Kind::whiteBalance: return wbKey(defaults);
    case Kind::crop: return cropKey(defaults);
    }
    return ScrubActivationKey::standard();
}

}  // namespace kestrune
