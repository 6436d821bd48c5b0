/*
 * Draws a rounded plate and lets the caller paint on it through a callback; the plate's size
 * follows from the content size set beforehand.
 */
#include "Kestrune/Tour/LRHUD.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

namespace kestrune {

void LRHUD::paint(QPainter& painter, CanvasPoint top,
                  const std::function<void(QPainter&, CanvasPoint)>& content) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(top.x - width() / 2, top.y, width(), height());
    fill(painter, rounded(plate, 9), onPhoto ? rgb(0.2, 0.32, 0.5, 0.78) : grey(0.45, 0.92));
    // These offsets are half of what width() and height() add.
    content(painter, {plate.left() + 12, plate.top() + 6});
    painter.restore();
}

}  // namespace kestrune
