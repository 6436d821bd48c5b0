/*
 * Draws the mouse from back to front: a faint body, the lit button, then the outline, divider and
 * wheel over it.
 */
#include "Kestrune/Tour/MouseGraphic.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

namespace kestrune {

void MouseGraphic::paint(QPainter& painter, CanvasPoint origin) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(origin.x, origin.y, kWidth, kHeight);
    const QPainterPath body = rounded(frame, 15);
    fill(painter, body, grey(0.5, 0.1));
    if (lit != Button::none) {
        painter.save();
        const double left = lit == Button::left ? frame.left() : frame.center().x();
        // Filling the whole body through this clip makes the lit half follow the rounded corner;
        // the right button starts at the centre line.
        painter.setClipRect(QRectF(left, frame.top(), kWidth / 2, kLitHeight), Qt::IntersectClip);
        fill(painter, body, accent());
        painter.restore();
    }
    // The prefix is needed because the member stroke hides the function of that name here.
    TourDrawing::stroke(painter, body, stroke, 2.4);
    painter.fillRect(QRectF(frame.center().x() - 1, frame.top(), 2, 24), stroke);
    fill(painter, capsule(centredRect(frame.center() - QPointF(0, 12), 6, 11)), stroke);
    painter.restore();
}

}  // namespace kestrune
