/*
 * Animates a drag in which the widget's position leads and the pointer follows it once the grip is
 * taken.
 */
#include "Kestrune/Tour/DragScene.hpp"

#include "Kestrune/Tour/MacCursor.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourWidget.hpp"

namespace kestrune {

DragScene::Frame DragScene::frame(double t) {
    const TourTime at{t};
    Frame f;
    f.widgetX = 90 + 120 * at.ramp(1.1, 2.0);
    // The product of a rise and a reversed rise lifts the widget before it moves at 1.1 s and sets
    // it down after it stops at 2.0 s.
    f.lift = 1 + 0.04 * at.ramp(0.9, 1.1) * (1 - at.ramp(2.0, 2.2));
    f.pointerOpacity = at.ramp(0.1, 0.4) * (1 - at.ramp(3.0, 3.6));
    // The approach ends at (68.5, 58), so the two branches meet without a jump when kGripOffset is
    // -21.5.
    if (t < 0.9) {
        double k = at.ramp(0.3, 0.9);
        f.pointer = {160 - 91.5 * k, 112 - 54 * k};
    } else {
        f.pointer = {f.widgetX + TourWidget::kGripOffset, 58};  // on the grip, moving with the widget
    }
    return f;
}

void DragScene::paint(QPainter& painter, double t) {
    using namespace TourDrawing;
    const Frame f = frame(t);
    const TourWidget widget{0, false, false, 0, 0, false};
    {
        Layer outline(painter, 0.28);
        // Drawn first so the moving widget covers it; 210 is where the drag ends, 90 + 120.
        widget.paint(painter, {210, 58});
    }
    {
        painter.save();
        scaleAbout(painter, QPointF(f.widgetX, 58), f.lift, f.lift);
        widget.paint(painter, {f.widgetX, 58});
        painter.restore();
    }
    Layer pointer(painter, f.pointerOpacity);
    MacCursor{f.pointer}.paint(painter);
}

}  // namespace kestrune
