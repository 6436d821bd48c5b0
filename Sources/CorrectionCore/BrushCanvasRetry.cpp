/*
 * Compares straight-line distance, so offsets of 5 and 6 points (about 7.8) pass; a NaN age or
 * coordinate gives false.
 */
#include "CorrectionCore/BrushCanvasRetry.hpp"

#include "Platform/Geometry.hpp"

#include <cmath>

namespace kestrune {

bool BrushCanvasRetry::isNearVerifiedPoint(const Point& point, const Point& verified, double age) {
    if (!(age >= 0 && age <= maximumAge)) return false;
    return std::hypot(point.x - verified.x, point.y - verified.y) <= maximumDistance;
}

}  // namespace kestrune
