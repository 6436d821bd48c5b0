/*
 * Paints one filmstrip cell from back to front: the grey frame, a photo clipped inside it, then a
 * badge that fades in and grows with its value.
 */
#include "Kestrune/Tour/LRCell.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Tour/SamplePhoto.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

#include <algorithm>

namespace kestrune {

void LRCell::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    // The minimum sizes match the 8 and 10 taken off for the photo, so its size cannot fall below
    // zero. The default cell of 38 by 32 leaves a photo of 30 by 22.
    const double w = std::max(width, 8.0);
    const double h = std::max(height, 10.0);
    const QRectF frame = centredRect({centre.x, centre.y}, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath cell = rounded(frame, 3);
    fill(painter, cell, grey(cellGrey()));
    stroke(painter, cell, black(0.22), 0.7);
    {
        painter.save();
        painter.setClipPath(rounded(centredRect(frame.center(), w - 8, h - 10), 1.5), Qt::IntersectClip);
        SamplePhoto photo;
        photo.kind = kind;
        photo.width = w - 8;
        photo.height = h - 10;
        photo.brightness = brightness;
        photo.paint(painter, centre);
        painter.restore();
    }
    if (badge > 0) {
        Layer layer(painter, badge);
        const QRectF box(frame.right() - 3 - 13, frame.bottom() - 2 - 10, 13, 10);
        // The same value sets opacity and size: at badge 0.5 the box is scaled to 0.3 + 0.35 =
        // 0.65.
        scaleAbout(painter, box.center(), badgeScale(), badgeScale());
        fill(painter, rounded(box, 2), grey(0.16));
        SymbolIcons::paint(painter, "slider.horizontal.3", box.adjusted(2.5, 1.5, -2.5, -1.5), Qt::white, true);
    }
    painter.restore();
}

}  // namespace kestrune
