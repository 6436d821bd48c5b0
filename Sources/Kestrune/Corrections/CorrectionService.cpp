#include "Kestrune/Corrections/CorrectionService.hpp"

#include "Kestrune/Corrections/StoredHoldKey.hpp"

namespace kestrune {

ScrubActivationKey CorrectionService::wbKey(const UserDefaults& defaults) {
    return readStoredHoldKey(defaults, "correctionWBKey", "correctionWBLabel", 14);
}

ScrubActivationKey CorrectionService::cropKey(const UserDefaults& defaults) {
    return readStoredHoldKey(defaults, "correctionCropKey", "correctionCropLabel", 7);
}

}  // namespace kestrune
