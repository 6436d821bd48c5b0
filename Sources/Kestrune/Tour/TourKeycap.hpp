#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <string>

class QPainter;

namespace kestrune {

// A key cap whose label can grow from plain white text into a full cap (`morph`) and be pressed
// down (`press`). Its frame is `width` + 2 by 28 points.
struct TourKeycap {
    double morph = 0;
    double press = 0;
    std::string label;
    double width = 34;

    double frameWidth() const { return width + 2; }
    static constexpr double kFrameHeight = 28;
    // The label turns dark once the cap has more than half grown.
    bool darkLabel() const { return morph > 0.5; }
    double labelGrey() const { return darkLabel() ? 0.15 : 1.0; }
    double faceScale() const { return 0.6 + 0.4 * morph; }
    double faceDrop() const { return 2 * press; }
    // The face's gradient, top and bottom greys.
    double faceTopGrey() const { return 0.99 - 0.1 * press; }
    double faceBottomGrey() const { return 0.9 - 0.1 * press; }

    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
