#pragma once

#include "Kestrune/Tour/TourTime.hpp"

class QPainter;

namespace kestrune {

// The arrow pointer placed so that its hot spot lies exactly on `tip`, with a soft shadow.
struct MacCursor {
    CanvasPoint tip;

    // The image's top-left corner: the image's centre is tip + size / 2 − hot spot.
    CanvasPoint origin() const;
    void paint(QPainter& painter) const;
};

}  // namespace kestrune
