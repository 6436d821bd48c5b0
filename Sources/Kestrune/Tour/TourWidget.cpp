/*
 * Paints the miniature widget from back to front: shadowed plate, grip, button square, icon and
 * finally the glow. The icon is built afresh from the current fields for each paint, so `pop` and
 * `press` alone drive the motion.
 */
#include "Kestrune/Tour/TourWidget.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

namespace kestrune {

WidgetCopyIcon TourWidget::icon() const {
    WidgetCopyIcon icon;
    icon.all = all;
    icon.count = count;
    icon.busy = busy;
    icon.autoSyncActive = false;
    icon.singleSelection = locked;
    icon.moduleLocked = false;
    icon.presentationOpacity = 1;
    icon.lockEmphasis = 0;
    icon.recordingEmphasis = 0;
    // The badge grows with `pop`, from its normal size at 0 to 1.35 times that at 1.
    icon.badgeScale = 1 + 0.35 * pop;
    return icon;
}

void TourWidget::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(centre.x, centre.y);
    const QRectF frame = centredRect(c, kWidth, kHeight);
    const QPainterPath plate = rounded(frame, 13);
    shadow(painter, frame, [&](QPainter& p) { p.fillPath(plate, Qt::black); }, black(0.25), 4, QPointF(0, 2));
    fill(painter, plate, grey(0.12));
    stroke(painter, plate, white(0.14), 1);

    const QPointF grip = c + QPointF(kGripOffset, 0);
    // Three bars 1.8 high lie 5.3 apart, centre to centre, which leaves gaps of 3.5.
    for (int i = -1; i <= 1; ++i) {
        fill(painter, capsule(centredRect(grip + QPointF(0, i * (1.8 + 3.5)), 8, 1.8)), white(0.85));
    }

    const QPointF button = c + QPointF(kButtonOffset, 0);
    const QRectF square = centredRect(button, 40, 40);
    fill(painter, rounded(square, 9), white(buttonFillOpacity()));
    {
        // The icon shrinks about the button's centre, to 0.94 at full press. Restoring the painter
        // afterwards keeps that scale off the glow.
        painter.save();
        scaleAbout(painter, button, iconScale(), iconScale());
        icon().paint(painter, square, Qt::white, false);
        painter.restore();
    }
    if (glowOpacity() > 0) {
        Layer glow(painter, glowOpacity());
        const QRectF disc = centredRect(button + QPointF(2, 4), 18, 18);
        // A white circle blurred by 6: drawn as the circle's soft shadow in white.
        QPainterPath circle;
        circle.addEllipse(disc);
        shadow(painter, disc, [&](QPainter& p) { p.fillPath(circle, Qt::white); }, Qt::white, 6, QPointF());
    }
    painter.restore();
}

}  // namespace kestrune
