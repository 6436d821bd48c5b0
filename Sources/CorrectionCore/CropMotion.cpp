/*
 * Turns vertical travel into an angle, 50 points at 25 per degree giving 2 degrees; x and time are
 * only checked, and the other fields of the change stay 0.
 */
#include "CorrectionCore/CropMotion.hpp"

#include <cmath>

namespace kestrune {

CropMotion::Change CropMotion::move(double x, double y, double time, double unitsPerDegree) const {
    Change change;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kLargestDelta || std::fabs(y) > kLargestDelta) {
        return change;
    }
    if (!std::isfinite(time) || !std::isfinite(unitsPerDegree)) return change;
    if (unitsPerDegree < kMinimumUnitsPerDegree || unitsPerDegree > kMaximumUnitsPerDegree) return change;
    change.angle = y / unitsPerDegree;
    return change;
}

}  // namespace kestrune
