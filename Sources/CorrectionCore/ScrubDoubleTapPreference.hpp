#pragma once

namespace kestrune {

// The settings that let a double tap lock a hold correction on.
struct ScrubDoubleTapPreference {
    static constexpr const char* exposureKey = "correctionExposureDoubleTapEnabled";
    static constexpr const char* whiteBalanceKey = "correctionWBDoubleTapEnabled";
};

}  // namespace kestrune
