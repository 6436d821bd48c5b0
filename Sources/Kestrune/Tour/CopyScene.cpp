/*
 * Draws the three ways of copying edits as one timeline whose second half hangs on copyMoment().
 * frame() fills either the slider panel or the widget with its chips, depending on the mode, and
 * paint() picks its layout by which of them is present. The target badges follow the copy moment
 * in each mode, the second thumbnail first and the third half a second later.
 */
#include "Kestrune/Tour/CopyScene.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Tour/LRCell.hpp"
#include "Kestrune/Tour/MacCursor.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

namespace kestrune {
namespace {

// The middle thumbnail sits on the given centre and the others one width plus a gap of 7 to either
// side. The first is the source, so its badge stays at 0.
void thumbnails(QPainter& painter, CanvasPoint centre, double w, double h, double second, double third) {
    const double step = w + 7;
    LRCell{0, LRCell::State::active, 0, w, h, 0}.paint(painter, {centre.x - step, centre.y});
    LRCell{1, LRCell::State::selected, second, w, h, 0}.paint(painter, centre);
    LRCell{2, LRCell::State::selected, third, w, h, 0}.paint(painter, {centre.x + step, centre.y});
}

// A setting chip: its label on a capsule that lights up (`lit`).
void chip(QPainter& painter, const QRectF& frame, const std::string& label, double lit) {
    using namespace TourDrawing;
    const QPainterPath shape = capsule(frame);
    shadow(painter, frame, [&](QPainter& p) { p.fillPath(shape, Qt::black); }, black(0.12 * lit), 1.5, QPointF(0, 0.5));
    fill(painter, shape, white(0.06 + 0.84 * lit));
    stroke(painter, shape, primary(0.12), 0.6);
    const QFont face = font(9, QFont::Medium);
    const QString name = text(label);
    const double shrink = ViewFonts::fittingScale(face, name, frame.width() - 6, 0.8);
    painter.save();
    // Scaling with the origin at the capsule's centre keeps a shrunken label centred.
    painter.translate(frame.center());
    painter.scale(shrink, shrink);
    drawText(painter, QPointF(0, 0), name, face, primary(0.35 + 0.5 * lit));
    painter.restore();
}

}  // namespace

double CopyScene::copyMoment() const {
    switch (mode) {
        case Mode::changed: return 2.9;
        case Mode::all: return 3.6;
        case Mode::one: return 1.8;
    }
    // Reached only if mode holds a value outside the enumerators.
    return 2.9;
}

CopyScene::Frame CopyScene::frame(double t) const {
    const TourTime at{t};
    const double k = copyMoment();
    Frame f;
    f.second = at.ramp(k + 0.1, k + 0.5);
    f.third = at.ramp(k + 0.6, k + 1.0);
    f.pointerOpacity = at.ramp(0.1, 0.4) * (1 - at.ramp(5.0, 5.6));
    const CanvasPoint start{176, 112};
    if (mode == Mode::one) {
        double m = at.ramp(0.3, 1.1);
        f.pointer = {start.x - 92 * m, start.y - 70 * m};
        LRPanelMock panel;
        panel.rows = {{"Temp", 0.5, "5200"}, {"Tint", 0.55, "+12"}, {"Exposure", 0.66, "+0.7"}};
        panel.marked = 1;
        panel.hover = at.ramp(1.0, 1.2);
        panel.flash = at.bump(1.4, 0.3);
        panel.width = 190;
        f.panel = panel;
        // Leaving here keeps widget empty and the chips at 0. paint() relies on a set panel to
        // mean this mode, and reads widget without a check otherwise.
        return f;
    }
    double m = at.ramp(0.3, 1.0);
    f.pointer = {start.x - 87.5 * m, start.y - 60 * m};
    f.widget = TourWidget{2, mode == Mode::all, false, 0, at.bump(1.2, 0.35), t > 1.5 && t < 2.0};
    for (std::size_t i = 0; i < f.chips.size(); ++i) {
        const double index = static_cast<double>(i);
        if (mode == Mode::all) {
            // In this mode the five chips start 0.3 s apart, from 2.1 to 3.3 s. In changed only
            // the first two light, at 2.1 and 2.6 s, and the rest keep their initial 0.
            double g = 2.1 + 0.3 * index;
            f.chips[i] = at.ramp(g, g + 0.25);
        } else if (i <= 1) {  // the settings changed here: Exposure and Contrast
            double g = 2.1 + 0.5 * index;
            f.chips[i] = at.ramp(g, g + 0.25);
        }
    }
    return f;
}

void CopyScene::paint(QPainter& painter, double t) const {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (f.panel) {
        f.panel->paint(painter, {144, 36});
        thumbnails(painter, {144, 96}, 36, 30, f.second, f.third);
    } else {
        f.widget->paint(painter, {60.5, 40});
        SymbolIcons::paint(painter, "arrow.right", centredRect(QPointF(112, 40), 14, 14), secondary(), true);
        thumbnails(painter, {196, 40}, 38, 32, f.second, f.third);
        // Five chips and four gaps of 4 fill 232, so each is 43.2 wide. Dividing by 5.0 keeps the
        // fraction, and the row ends at 260, level with the right edge of the thumbnails above.
        const double width = (232 - 4 * 4) / 5.0;
        for (std::size_t i = 0; i < f.chips.size(); ++i) {
            const double left = 144 - 116 + static_cast<double>(i) * (width + 4);
            chip(painter, QRectF(left, 96 - 8.5, width, 17), kChips[i], f.chips[i]);
        }
    }
    {
        Layer pointer(painter, f.pointerOpacity);
        MacCursor{f.pointer}.paint(painter);
    }
    painter.restore();
}

}  // namespace kestrune
