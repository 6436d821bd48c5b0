#pragma once

#include "Platform/Geometry.hpp"

#include <functional>

namespace kestrune {

// Where the real pointer's presses, drags and releases on the application's panels go when the
// application runs beside a real window system: the live session sets it so that the simulated
// session follows the real mouse. Unset (tests, offscreen) it does nothing. Main thread.
struct PointerFeed {
    enum class Kind { down, dragged, up };
    // Locations in the framework's bottom-left coordinates.
    static std::function<void(Kind, Point)>& sink();
    static void send(Kind kind, Point location) {
        if (sink()) sink()(kind, location);
    }
};

}  // namespace kestrune
