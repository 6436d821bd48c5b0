/*
 * Paints the mouse from one drawing routine used twice, first to form the shadow and then for the
 * body itself, so the two outlines always match.
 */
#include "Kestrune/Tour/SolidMouse.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

#include <QLinearGradient>

namespace kestrune {

void SolidMouse::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = centredRect({centre.x, centre.y}, kWidth, kHeight);
    const QPainterPath body = rounded(frame, 5.4);
    auto draw = [&](QPainter& p) {
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        gradient.setColorAt(0, grey(0.99));
        gradient.setColorAt(1, grey(0.82));
        p.fillPath(body, gradient);
        stroke(p, body, black(0.4), 0.9);
        p.fillRect(QRectF(frame.center().x() - 0.45, frame.top(), 0.9, 7.5), black(0.35));
        // The wheel's centre is 5.1 points below the top edge, so it spans 2.9 to 7.3 and sits
        // over the button split, which ends at 7.5.
        fill(p, capsule(centredRect(frame.center() - QPointF(0, 4.4), 2.4, 4.4)), black(0.55));
    };
    shadow(painter, frame, draw, black(0.18), 0.8, QPointF(0, 0.5));
    draw(painter);
    painter.restore();
}

}  // namespace kestrune
