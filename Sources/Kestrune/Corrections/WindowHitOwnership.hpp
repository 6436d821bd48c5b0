#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"

#include <cstdint>

namespace kestrune {

// Who owns the screen at a point: the system-wide hit test, never through this application's
// own windows.
struct WindowHitOwnership {
    // The element at `point` when it belongs to the process `pid`, else nothing. Any thread; the
    // hit test carries no messaging time-out of its own.
    static AXElementRef element(Point point, std::int32_t pid);
};

}  // namespace kestrune
