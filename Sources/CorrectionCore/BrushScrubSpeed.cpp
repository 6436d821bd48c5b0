/*
 * Divides pointer travel by a sensitivity that validated keeps at 80 or more, so the divisor is
 * never zero: 130 points at 260 give 0.5.
 */
#include "CorrectionCore/BrushScrubSpeed.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

double BrushScrubSpeed::validated(double sensitivity) {
    if (!std::isfinite(sensitivity)) return defaultSensitivity;
    return std::clamp(sensitivity, minimumSensitivity, maximumSensitivity);
}

double BrushScrubSpeed::delta(double horizontal, double sensitivity) {
    if (!std::isfinite(horizontal) || std::fabs(horizontal) > maximumDelta) return 0;
    return horizontal / validated(sensitivity);
}

}  // namespace kestrune
