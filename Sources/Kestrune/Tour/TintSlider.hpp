#pragma once

#include "Kestrune/Tour/TourTime.hpp"

class QPainter;

namespace kestrune {

// A held key beside a mouse on a vertical track: the tint gesture. 76 × 44 points.
struct TintSlider {
    double position = 0.5;  // 0 the lower end of the track, 1 the upper end

    static constexpr double kWidth = 76;
    static constexpr double kHeight = 44;
    // The mouse's centre below the middle of its track (negative is above).
    double mouseDrop() const { return (1 - 2 * position) * 12.5; }

    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
