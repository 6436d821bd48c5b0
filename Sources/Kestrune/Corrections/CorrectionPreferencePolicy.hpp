#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

namespace kestrune {

class UserDefaults;

// Stand-in holding only the exposure correction's key reader that the keyboard model uses.
struct CorrectionPreferencePolicy {
    // "correctionActivationKeyCode", with the label of "correctionActivationKeyCaption" while its
    // "code" equals the stored code; the standard key (W) when none is stored.
    static ScrubActivationKey activationKey(const UserDefaults& defaults);
};

}  // namespace kestrune
