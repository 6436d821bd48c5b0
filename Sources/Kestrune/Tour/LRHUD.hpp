#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <functional>

class QPainter;

namespace kestrune {

// The heads-up label over a photo: content in white on a dark rounded plate, padded 12 across
// and 6 down.
struct LRHUD {
    bool onPhoto = true;
    double contentWidth = 0;
    double contentHeight = 0;

    double width() const { return contentWidth + 24; }
    double height() const { return contentHeight + 12; }

    // Draws the plate with its top edge centred on `top`; `content` draws in white into the
    // content's rectangle (its top-left corner is passed).
    void paint(QPainter& painter, CanvasPoint top, const std::function<void(QPainter&, CanvasPoint)>& content) const;
};

}  // namespace kestrune
