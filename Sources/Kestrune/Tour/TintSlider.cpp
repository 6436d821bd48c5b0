/*
 * Draws the keycap, track and mouse through one routine, which first shapes the dark halo and then
 * paints the picture over it.
 */
#include "Kestrune/Tour/TintSlider.hpp"

#include "Kestrune/Tour/SolidMouse.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourKeycap.hpp"

namespace kestrune {

void TintSlider::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    const QRectF frame = centredRect({centre.x, centre.y}, kWidth, kHeight);
    const CanvasPoint key{frame.left() + 18, centre.y};
    const CanvasPoint track{frame.right() - 12, centre.y};
    auto draw = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        TourKeycap{1, 1, "Key", 34}.paint(p, key);
        fill(p, capsule(centredRect({track.x, track.y}, 1.4, 44)), white(0.75));
        // At position 0 the mouse's centre is 12.5 points below the middle; with half its height,
        // 9.5, it reaches 22, exactly the end of the 44-point track.
        SolidMouse{}.paint(p, {track.x, track.y + mouseDrop()});
    };
    shadow(painter, frame, draw, black(0.45), 1.2, QPointF());
    painter.save();
    draw(painter);
    painter.restore();
}

}  // namespace kestrune
