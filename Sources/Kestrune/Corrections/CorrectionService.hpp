#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

namespace kestrune {

class UserDefaults;

// Stand-in holding only the two hold-key readers of the correction service that the keyboard
// model uses. They read the stored key or their default; keeping the keys apart is not here.
struct CorrectionService {
    // "correctionWBKey" and "correctionWBLabel"; E (14) by default.
    static ScrubActivationKey wbKey(const UserDefaults& defaults);
    // "correctionCropKey" and "correctionCropLabel"; X (7) by default.
    static ScrubActivationKey cropKey(const UserDefaults& defaults);
};

}  // namespace kestrune
