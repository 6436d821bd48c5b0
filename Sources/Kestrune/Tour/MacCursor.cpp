/*
 * Draws the arrow by working back from the point it should touch to the image's corner, with the
 * shadow laid down first and the arrow over it.
 */
#include "Kestrune/Tour/MacCursor.hpp"

#include "Kestrune/Interface/ArrowCursor.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

namespace kestrune {

CanvasPoint MacCursor::origin() const {
    QPointF hot = ArrowCursor::hotSpot();
    return {tip.x - hot.x(), tip.y - hot.y()};
}

void MacCursor::paint(QPainter& painter) const {
    using namespace TourDrawing;
    // An invisible pointer returns before the shadow is drawn.
    if (painter.opacity() <= 0) return;
    const QPointF at(origin().x, origin().y);
    const QRectF bounds(at, ArrowCursor::size());
    shadow(painter, bounds, [&](QPainter& p) { ArrowCursor::paint(p, at); }, black(0.3), 1.5, QPointF(0, 1));
    ArrowCursor::paint(painter, at);
}

}  // namespace kestrune
