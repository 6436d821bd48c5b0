/*
 * Measures and paints miniature menu panels, and draws the clicked widget that opens the menu
 * pictures. height, rowCentre and paint walk the items with the same row and hairline heights, so
 * a pointer placed by rowCentre lands on the painted row; a change to the spacing must reach all
 * three.
 */
#include "Kestrune/Tour/WidgetMenuKit.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Tour/ClickRipple.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourWidget.hpp"

namespace kestrune {

// The 8 points are 4 above the first item and 4 below the last. Two rows with a hairline between
// them make 8 + 30 + 5.6 = 43.6.
double WidgetMenuKit::Panel::height() const {
    double total = 8;
    for (const auto& item : items) {
        total += std::holds_alternative<Row>(item) ? kRowHeight : kHairlineHeight;
    }
    return total;
}

// Offsets run from the panel's centre, y down. In that 43.6-point panel the rows lie at -10.3 and
// 10.3. When titles repeat, the first match wins.
std::optional<CanvasPoint> WidgetMenuKit::Panel::rowCentre(const std::string& title) const {
    double y = -height() / 2 + 4;
    for (const auto& item : items) {
        if (const Row* r = std::get_if<Row>(&item)) {
            if (r->title == title) return CanvasPoint{0, y + kRowHeight / 2};
            y += kRowHeight;
        } else {
            y += kHairlineHeight;
        }
    }
    return std::nullopt;
}

void WidgetMenuKit::Panel::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = centredRect({centre.x, centre.y}, width, height());
    const QPainterPath shape = rounded(frame, 7);
    shadow(painter, frame, [&](QPainter& p) { p.fillPath(shape, Qt::black); }, black(0.2), 5, QPointF(0, 2));
    fill(painter, shape, grey(0.97));
    stroke(painter, shape, black(0.14), 0.7);
    const QFont title = font(9.5);
    double y = frame.top() + 4;
    const double left = frame.left() + 3;
    const double inner = width - 6;
    for (const auto& item : items) {
        if (const Row* r = std::get_if<Row>(&item)) {
            const QRectF box(left, y, inner, kRowHeight);
            fill(painter, rounded(box, 3), primary(r->background()));
            // A tick of opacity 0 still reserves its column, so the title starts at 18 rather than
            // 7 and does not shift while the tick fades in.
            if (r->tick) {
                Layer tick(painter, *r->tick);
                SymbolIcons::paint(painter, "checkmark", QRectF(box.left() + 7, box.center().y() - 3.75, 7.5, 7.5),
                                   primary(), true);
            }
            drawText(painter, QRectF(box.left() + r->titleInset(), y, inner - r->titleInset() - 7, kRowHeight),
                     text(r->title), title, primary(), Qt::AlignLeft);
            if (r->chevron) {
                SymbolIcons::paint(painter, "chevron.right", QRectF(box.right() - 7 - 7, box.center().y() - 3.5, 7, 7),
                                   secondary(), true);
            }
            y += kRowHeight;
        } else {
            // The 0.6-point line has 2.5 points above and below it, filling the 5.6 of
            // kHairlineHeight.
            painter.fillRect(QRectF(left + 4, y + 2.5, inner - 8, 0.6), black(0.16));
            y += kHairlineHeight;
        }
    }
    painter.restore();
}

// The press runs from 1.15 to 1.5 and peaks at 1.325; the ripple runs from 1.05 to 1.75 and is
// half done at 1.4.
WidgetMenuStage::Frame WidgetMenuStage::frame(double t) {
    const TourTime at{t};
    return {at.bump(1.15, 0.35), at.ramp(1.05, 1.75)};
}

void WidgetMenuStage::widget(QPainter& painter, double t) {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    scaleAbout(painter, QPointF(31, 62), 0.76, 0.76);
    TourWidget{2, false, false, 0, f.press, false}.paint(painter, {31, 62});
    painter.restore();
    // Drawn after the restore, the ripple keeps its full size. Its x of 36 is the scaled button's
    // centre, 31 + 6.5 × 0.76 ≈ 35.9.
    ClickRipple{f.ripple}.paint(painter, {36, 62});
}

}  // namespace kestrune
