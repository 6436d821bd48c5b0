/*
 * Fixes the pointer to the first valid point captured, until release() clears it.
 */
#include "CorrectionCore/ScrubPointerIntent.hpp"

#include <cmath>

namespace kestrune {

void ScrubPointerIntent::capture(Point point, const Rect& bounds) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || anchor_ || bounds.isEmpty() || !bounds.contains(point)) {
        return;
    }
    anchor_ = point;
    bounds_ = bounds;
}

std::optional<Point> ScrubPointerIntent::position(Point current) const {
    if (!anchor_ || !bounds_ || !std::isfinite(current.x) || !std::isfinite(current.y)) return std::nullopt;
    // `current` only has to be finite; the answer is the anchor wherever the pointer is.
    return anchor_;
}

}  // namespace kestrune
