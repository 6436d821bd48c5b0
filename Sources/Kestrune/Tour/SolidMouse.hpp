#pragma once

#include "Kestrune/Tour/TourTime.hpp"

class QPainter;

namespace kestrune {

// A small solid mouse seen from the front, 12 × 19 points, with its button split and wheel.
struct SolidMouse {
    static constexpr double kWidth = 12;
    static constexpr double kHeight = 19;
    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
