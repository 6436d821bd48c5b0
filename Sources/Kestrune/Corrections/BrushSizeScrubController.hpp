#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

namespace kestrune {

class UserDefaults;

// Stand-in holding only the brush scrubs' key reader that the keyboard model uses. It reads the
// stored key or the default; the fallback list that keeps the keys apart is not here.
struct BrushSizeScrubController {
    // Size: "brushSizeScrubKey"/"brushSizeScrubLabel", Z (6) by default. Feather:
    // "brushFeatherScrubKey"/"brushFeatherScrubLabel", the grave accent key (50) by default.
    static ScrubActivationKey binding(const UserDefaults& defaults, bool feather);
};

}  // namespace kestrune
