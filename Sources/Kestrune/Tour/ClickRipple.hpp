#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <array>

class QPainter;

namespace kestrune {

// Two rings in the accent colour spreading from a click point; the second starts when the first
// has run 0.22 of the way and both end together.
struct ClickRipple {
    double progress = 0;  // 0 before the click, 1 when both rings have faded (clamped to 0…1)

    struct Ring {
        double diameter = 8;
        double opacity = 0;
        bool operator==(const Ring&) const = default;
    };
    static Ring ring(double q);
    std::array<Ring, 2> rings() const;
    // The side of the ripple's square frame (that of the first ring).
    double side() const { return rings()[0].diameter; }

    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
