#pragma once

#include "Platform/Geometry.hpp"

namespace kestrune {

// Whether a click at a point lands on one of this application's own windows (visible and taking
// the mouse), so that Lightroom is not what the user clicked. Main thread only.
struct ParameterClickWindowGate {
    // `point` in the application framework's coordinates (origin at the bottom left).
    static bool blocks(Point point);
};

}  // namespace kestrune
