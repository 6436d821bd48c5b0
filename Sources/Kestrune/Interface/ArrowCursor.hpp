#pragma once

#include <QPointF>
#include <QSizeF>

class QPainter;

namespace kestrune {

// The system's arrow pointer, drawn: a black arrow with a white edge in a 17 × 23-point image
// whose hot spot (the arrow's tip) lies at (4, 4). Stands in for the platform's cursor image,
// which is not available here.
struct ArrowCursor {
    static QSizeF size() { return {17, 23}; }
    static QPointF hotSpot() { return {4, 4}; }
    // Draws the image with its top-left corner at `origin`.
    static void paint(QPainter& painter, QPointF origin);
};

}  // namespace kestrune
