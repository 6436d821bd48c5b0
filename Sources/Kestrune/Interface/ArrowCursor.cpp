/*
 * Paints a fixed seven-point arrow outline, shifted so that the image's top-left corner lies at
 * the caller's origin.
 */
#include "Kestrune/Interface/ArrowCursor.hpp"

#include <QPainter>
#include <QPainterPath>

namespace kestrune {

void ArrowCursor::paint(QPainter& painter, QPointF origin) {
    // The arrow's outline, tip at the hot spot.
    static const QPainterPath arrow = [] {
        QPainterPath path;
        // The tip; it has to stay equal to hotSpot().
        path.moveTo(4, 4);
        path.lineTo(4, 19.5);
        path.lineTo(7.6, 16.2);
        path.lineTo(10.2, 21.8);
        path.lineTo(12.6, 20.8);
        path.lineTo(10.1, 15.2);
        path.lineTo(15, 15.2);
        path.closeSubpath();
        return path;
    }();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    // Half the pen falls outside the outline: the lowest point, 21.8, reaches 22.6, within the
    // height of 23.
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPath(arrow);
    painter.restore();
}

}  // namespace kestrune
