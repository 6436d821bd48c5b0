/*
 * Draws a slider panel from a list of rows and reports where its knobs and names lie, so that
 * other drawing can aim at them. nameLeading() fixes each row's origin, and both knobTip() and
 * paint() measure from it, which keeps the reported points on the drawn shapes. These positions
 * are relative to the panel's top-left corner, and paint() moves the painter there while it draws
 * the rows.
 */
#include "Kestrune/Tour/LRPanelMock.hpp"

#include "Kestrune/Tour/LRColors.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

#include <QLinearGradient>

#include <cmath>

namespace kestrune {
namespace {

// The row's content (name 58, slider 58, value 32 with gaps of 6) is 160 wide, centred in the
// panel's inner width.
constexpr double kContent = 58 + 6 + 58 + 6 + 32;

}  // namespace

// The outline runs from the point along the right tangent, round the circle and back. The
// rectangle must be at least as tall as it is wide, or acos gets a value above 1.
QPainterPath LRKnob::path(const QRectF& rect) {
    const double r = rect.width() / 2;
    const QPointF c(rect.center().x(), rect.bottom() - r);
    const QPointF p(rect.center().x(), rect.top());
    // The angle at the circle's centre between the point and either tangent point. For the 8 by 10
    // knob, r is 4 and the distance is 6, so a is about 48 degrees.
    const double a = std::acos(r / (c.y() - p.y()));
    QPainterPath path;
    path.moveTo(p);
    path.lineTo(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
    // From the right tangent point round under the centre to the left one.
    const double degrees = a * 180 / std::numbers::pi;
    // Qt counts angles anticlockwise from three o'clock, so the negative sweep runs clockwise: for
    // that knob it starts near 42 degrees and covers about 264.
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90 - degrees, 2 * degrees - 360);
    path.closeSubpath();
    return path;
}

double LRPanelMock::highlight(std::size_t index) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!marked || *marked < 0 || static_cast<std::size_t>(*marked) != index) return 0;
    return 0.13 * hover + 0.21 * flash;
}

LRPanelMock::Track LRPanelMock::track(const std::string& name) {
    if (name == "Temp") return Track::temperature;
    if (name == "Tint") return Track::tint;
    return Track::plain;
}

CanvasPoint LRPanelMock::nameLeading(std::size_t index) const {
    // At the default width of 172 no space is left over and the result is 6; a width of 192 gives
    // 16.
    double left = 6 + (width - 12 - kContent) / 2;
    return {left, 5 + kRowHeight * (static_cast<double>(index) + 0.5)};
}

// index must be below rows.size(), as it is not checked here. For row 0 at the default width with
// its knob at 0.5, x is 6 + 64 + 29 = 99 and y is 14 - 1 = 13.
CanvasPoint LRPanelMock::knobTip(std::size_t index) const {
    CanvasPoint name = nameLeading(index);
    // The slider's 12-point frame is centred on the row; the knob's 10-point frame, centred in it,
    // is moved 4 down, so its point lies 1 above the row's middle, just under the track's centre.
    return {name.x + 64 + rows[index].knob * kTrackLength, name.y - 1};
}

void LRPanelMock::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = centredRect({centre.x, centre.y}, width, height());
    const QPainterPath background = rounded(frame, 6);
    fill(painter, background, grey(0.2));
    painter.translate(frame.topLeft());
    const QFont nameFont = font(9.5);
    const QFont valueFont = font(9.5, QFont::Normal, true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const CanvasPoint lead = nameLeading(i);
        const QString name = text(row.name);
        const double nameWidth = textWidth(nameFont, name);
        if (double h = highlight(i); h > 0) {
            fill(painter, rounded(QRectF(lead.x, lead.y - textHeight(nameFont) / 2 - 1.5, nameWidth + 10,
                                         textHeight(nameFont) + 3),
                                  3.5),
                 white(h));
        }
        drawText(painter, QRectF(lead.x + 5, lead.y - 9, 53, 18), name, nameFont, grey(0.78), Qt::AlignLeft);

        const double trackLeft = lead.x + 64;
        switch (track(row.name)) {
            case Track::plain:
                painter.fillRect(QRectF(trackLeft, lead.y - 0.5, kTrackLength, 1), grey(0.45));
                break;
            case Track::temperature:
            case Track::tint: {
                const auto& colours = track(row.name) == Track::temperature ? LRColors::temp() : LRColors::tint();
                QLinearGradient gradient(trackLeft, 0, trackLeft + kTrackLength, 0);
                gradient.setColorAt(0, toQColor(colours[0]));
                gradient.setColorAt(1, toQColor(colours[1]));
                painter.fillPath(capsule(QRectF(trackLeft, lead.y - 1.5, kTrackLength, 3)), gradient);
                break;
            }
        }
        // The middle of this rectangle's top edge is the point that knobTip() reports, so the two
        // have to change together.
        const QPainterPath knob = LRKnob::path(QRectF(trackLeft + row.knob * kTrackLength - 4, lead.y - 1, 8, 10));
        fill(painter, knob, grey(0.86));
        stroke(painter, knob, grey(0.08), 0.8);

        drawText(painter, QRectF(lead.x + 128, lead.y - 9, 32, 18), text(row.value), valueFont, grey(0.78),
                 Qt::AlignRight);
    }
    // The background path was built in the painter's earlier coordinates, so the shift is undone
    // before its border is drawn over the rows.
    painter.translate(-frame.topLeft());
    stroke(painter, background, black(0.4), 1);
    painter.restore();
}

}  // namespace kestrune
