#include "Kestrune/Corrections/BrushSizeScrubController.hpp"

#include "Kestrune/Corrections/StoredHoldKey.hpp"

namespace kestrune {

ScrubActivationKey BrushSizeScrubController::binding(const UserDefaults& defaults, bool feather) {
    if (feather) return readStoredHoldKey(defaults, "brushFeatherScrubKey", "brushFeatherScrubLabel", 50);
    return readStoredHoldKey(defaults, "brushSizeScrubKey", "brushSizeScrubLabel", 6);
}

}  // namespace kestrune
