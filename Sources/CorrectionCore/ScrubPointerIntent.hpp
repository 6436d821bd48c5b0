#pragma once

#include "Platform/Geometry.hpp"

#include <optional>

namespace kestrune {

// Where the pointer is held during a hold: the first valid place captured (inside the bounds of
// its display) stays for the whole hold.
class ScrubPointerIntent {
public:
    const std::optional<Point>& anchor() const { return anchor_; }
    const std::optional<Rect>& bounds() const { return bounds_; }

    // Records the point and its display's bounds once per hold: ignored for a point that is not
    // finite, outside the rectangle or an empty rectangle, and while an anchor is set.
    void capture(Point point, const Rect& bounds);
    // The point to hold the pointer at, or none (no anchor, no bounds, or `current` not finite).
    std::optional<Point> position(Point current) const;
    void release() {
        anchor_.reset();
        bounds_.reset();
    }

private:
    std::optional<Point> anchor_;
    std::optional<Rect> bounds_;
};

}  // namespace kestrune
