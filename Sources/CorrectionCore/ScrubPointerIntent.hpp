#pragma once

#include "Platform/Geometry.hpp"

#include <cmath>
#include <optional>

namespace kestrune {

// Where the pointer is held during a hold. Stand-in until the hold rules are built: the first
// valid capture of a hold counts.
struct ScrubPointerIntent {
    std::optional<Point> anchor;
    std::optional<Rect> bounds;

    // Ignored for a point that is not finite, when an anchor is set, or when the rectangle is empty
    // or does not contain the point.
    void capture(Point point, const Rect& rectangle) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || anchor || rectangle.isEmpty() ||
            !rectangle.contains(point)) {
            return;
        }
        anchor = point;
        bounds = rectangle;
    }
    void release() {
        anchor.reset();
        bounds.reset();
    }
};

}  // namespace kestrune
