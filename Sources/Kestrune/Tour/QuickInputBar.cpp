/*
 * Lays out and draws a key cap with a mouse on a track, all measured from the bar's centre. The
 * offset methods give the positions for the wide and the tall form, and paint() adds them up: bar
 * centre, then track area, then mouse. The axis settles how strongly each track shows and how far
 * the mouse shrinks.
 */
#include "Kestrune/Tour/QuickInputBar.hpp"

#include "Kestrune/Tour/SolidMouse.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourKeycap.hpp"

#include <QLinearGradient>

namespace kestrune {

double QuickInputBar::horizontalOpacity() const {
    switch (axis) {
        case Axis::horizontal: return 0.75;
        case Axis::vertical: return 0;
        // The tracks cross-fade: a blend of 0.5 gives each an opacity of 0.375 and scales the
        // mouse to 0.9.
        case Axis::sequence: return (1 - blend) * 0.75;
    }
    return 0;
}

double QuickInputBar::verticalWeight() const {
    switch (axis) {
        case Axis::horizontal: return 0;
        case Axis::vertical: return 1;
        case Axis::sequence: return blend;
    }
    return 0;
}

CanvasPoint QuickInputBar::keycapOffset() const {
    if (stacked) return {0, -47 + TourKeycap::kFrameHeight / 2};  // the column is 28 + 6 + 60 high
    // The bar is 160 wide, so -80 is its left edge. A key width of 34 makes a cap 36 wide, centred
    // at -62.
    return {-80 + (keyWidth + 2) / 2, 0};
}

CanvasPoint QuickInputBar::trackAreaOffset() const {
    // Half of the 94 high column is 47; below the cap and the gap, the middle of the 60 high track
    // area falls at 17.
    if (stacked) return {0, -47 + 28 + 6 + 30};
    // After the cap comes a gap of 12, then an area of 146 - keyWidth that ends at the bar's right
    // edge. A key width of 34 gives 112, centred at 24.
    return {-80 + keyWidth + 2 + 12 + (146 - keyWidth) / 2, 0};
}

CanvasPoint QuickInputBar::mouseOffset() const {
    // The travel stops 9 short of each end of the 46 long track, so y = 1 gives -14. The sign
    // turns because y is up here but down on the canvas.
    if (stacked) return {0, -(46.0 / 2 - 9) * y};
    // For a key width of 34 the track is 106 long and x = 1 moves the mouse 47. The vertical
    // travel is only 5 and does not depend on the length set by up.
    return {x * (horizontalTrackLength() / 2 - 6), -5 * y};
}

void QuickInputBar::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    Layer bar(painter, appear);
    if (painter.opacity() <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(centre.x, centre.y);
    const QRectF frame = centredRect(c, size().width, size().height);
    if (!bare) {
        QPainterPath panel = rounded(frame, 10);
        if (light) {
            shadow(painter, frame, [&](QPainter& p) { p.fillPath(panel, Qt::black); }, black(0.25), 3, QPointF(0, 1));
            QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
            gradient.setColorAt(0, grey(0.95));
            gradient.setColorAt(1, grey(0.82));
            painter.fillPath(panel, gradient);
            stroke(painter, panel, black(0.18), 0.8);
        } else {
            fill(painter, panel, black(0.4));
        }
    }
    TourKeycap{morph, press, label, keyWidth}.paint(painter, {centre.x + keycapOffset().x, centre.y + keycapOffset().y});

    const QColor ink = blackInk() ? Qt::black : Qt::white;
    auto withAlpha = [](QColor colour, double alpha) {
        colour.setAlphaF(static_cast<float>(alpha));
        return colour;
    };
    const QPointF track(centre.x + trackAreaOffset().x, centre.y + trackAreaOffset().y);
    // The lines and the mouse are functions because the bare form draws them twice: once to make
    // the halo and once as themselves.
    auto lines = [&](QPainter& p) {
        if (stacked) {
            fill(p, capsule(centredRect(track, 1.4, 46)), withAlpha(ink, 0.75));
        } else {
            fill(p, capsule(centredRect(track, horizontalTrackLength(), 1.4)), withAlpha(ink, horizontalOpacity()));
            // Both tracks are drawn whatever the axis; the unused one has an opacity of 0.
            fill(p, capsule(centredRect(track, 1.4, up)), withAlpha(ink, 0.75 * verticalWeight()));
        }
    };
    const CanvasPoint mouse{track.x() + mouseOffset().x, track.y() + mouseOffset().y};
    auto drawMouse = [&](QPainter& p) {
        p.save();
        scaleAbout(p, QPointF(mouse.x, mouse.y), mouseScale(), mouseScale());
        SolidMouse{}.paint(p, mouse);
        p.restore();
    };
    const QRectF area = stacked ? centredRect(track, 30, 60) : centredRect(track, 146 - keyWidth, 32);
    if (bare) {
        // The halo has no offset, so it spreads evenly around the shapes, and it goes down first
        // so that they stay crisp on top.
        shadow(painter, area, [&](QPainter& p) { lines(p); drawMouse(p); }, black(0.45), 1.2, QPointF());
    }
    lines(painter);
    drawMouse(painter);
}

}  // namespace kestrune
