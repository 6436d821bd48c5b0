/*
 * Computes each part of a looping animation from the time t alone and paints one frame of it.
 * field() gives a row's state, cursor() and pointerOpacity() give the pointer's, and paint() asks
 * them for their values at t. Nothing is remembered between frames, so times can be asked for in
 * any order. The click times in kStartAt and the pointer's ramps are separate numbers that have to
 * be changed together.
 */
#include "Kestrune/Tour/KeyEditorScene.hpp"

#include "Kestrune/Tour/MacCursor.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

namespace kestrune {

KeyEditorScene::Row KeyEditorScene::row(std::size_t index) const { return index < rows.size() ? rows[index] : Row{}; }

// A row shows a dash up to its start time s, records for 0.8 s and then shows its keys: row 0,
// with s = 0.8, records until 1.6. Indexes past the third row use the third start time.
KeyEditorScene::Field KeyEditorScene::field(double t, std::size_t index) const {
    const TourTime at{t};
    const double s = kStartAt[std::min<std::size_t>(index, kStartAt.size() - 1)];
    Field f;
    f.flash = 0.08 * at.bump(s, 0.3);
    if (t > s && t < s + 0.8) {
        f.content = Field::Content::recording;
    } else if (t >= s + 0.8) {
        f.content = Field::Content::keys;
        const Row r = row(index);
        for (std::size_t k = 0; k < r.keys.size(); ++k) {
            // Keys appear one after another, 0.4 s apart: in row 0 a first key starts at 1.6 and a
            // second at 2.0.
            const double a = s + 0.8 + 0.4 * static_cast<double>(k);
            const double p = at.ramp(a, a + 0.3);
            f.keys.push_back({r.keys[k], 0.6 + 0.4 * p + 0.12 * at.bump(a, 0.3), p});
        }
    }
    return f;
}

// The legs end at 0.7, 2.2 and 3.7, each 0.1 s before its row's start time, so the pointer has
// arrived when the click flashes. The targets lie 6 to the right of and 6 below the field centres
// used in paint().
CanvasPoint KeyEditorScene::cursor(double t) {
    const TourTime at{t};
    return CanvasPoint{190, 112}
        .towards({224, 62}, at.ramp(0.2, 0.7))
        .towards({224, 84}, at.ramp(1.7, 2.2))
        .towards({224, 106}, at.ramp(3.2, 3.7));
}

// The fade-out ends at 6.1, before the 6.6 s loop starts over, which hides the jump back to the
// first position.
double KeyEditorScene::pointerOpacity(double t) {
    const TourTime at{t};
    return at.ramp(0.1, 0.4) * (1 - at.ramp(5.6, 6.1));
}

void KeyEditorScene::paint(QPainter& painter, double t) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath window = rounded(centredRect(QPointF(144, 62), 256, 108), 9);
    fill(painter, window, grey(0.97));
    stroke(painter, window, black(0.15), 0.8);
    for (int i = -1; i <= 1; ++i) {
        QPainterPath dot;
        dot.addEllipse(centredRect(QPointF(32 + 10.0 * i, 17), 6, 6));
        fill(painter, dot, grey(0.8));
    }

    // The tab bar: "Shortcuts" raised, two blank segments.
    const QFont tabFont = font(8.5, QFont::Medium);
    const double shortcutsWidth = textWidth(tabFont, "Shortcuts") + 16;
    const double blankWidth = textWidth(tabFont, " ") + 44;
    const double barWidth = shortcutsWidth + 2 * blankWidth + 4 + 4;
    const QRectF bar = centredRect(QPointF(144, 30), barWidth, 19);
    fill(painter, rounded(bar, 7), black(0.06));
    const QRectF tab(bar.left() + 2, bar.top() + 2, shortcutsWidth, 15);
    const QPainterPath tabShape = rounded(tab, 5);
    shadow(painter, tab, [&](QPainter& p) { p.fillPath(tabShape, Qt::black); }, black(0.12), 1, QPointF(0, 0.5));
    fill(painter, tabShape, Qt::white);
    drawText(painter, tab.center(), "Shortcuts", tabFont, primary());

    const QFont nameFont = font(10);
    const QFont markFont = font(10, QFont::DemiBold);
    const QFont keyFont = font(10, QFont::DemiBold, false, Design::rounded);
    // The count comes from the start times and not from rows, so row() has to supply an empty row
    // where one is missing.
    for (std::size_t r = 0; r < kStartAt.size(); ++r) {
        const double y = 56 + 22 * static_cast<double>(r);
        drawText(painter, QRectF(26, y - 8, 100, 16), text(row(r).name), nameFont, primary(), Qt::AlignLeft);
        const Field f = field(t, r);
        const QRectF box = centredRect(QPointF(218, y), 66, 18);
        const QPainterPath shape = rounded(box, 4);
        fill(painter, shape, Qt::white);
        if (f.recording()) {
            stroke(painter, shape, accent(), 1.6);
            drawText(painter, box.center(), "…", markFont, accent());
        } else {
            stroke(painter, shape, black(0.2), 0.8);
        }
        if (f.content == Field::Content::dash) drawText(painter, box.center(), "—", nameFont, tertiary());
        // The empty check also protects the width below, where size() - 1 would wrap round at
        // zero.
        if (f.content == Field::Content::keys && !f.keys.empty()) {
            const double width = 20.0 * static_cast<double>(f.keys.size()) + 3.0 * static_cast<double>(f.keys.size() - 1);
            // x is the centre of a keycap. Two keys span 2 * 20 + 3 = 43, so the first sits at 218
            // - 21.5 + 10 = 206.5 and the next 23 further on. Three keys span 66, the full width
            // of the field.
            double x = box.center().x() - width / 2 + 10;
            for (const Keycap& key : f.keys) {
                Layer cap(painter, key.opacity);
                scaleAbout(painter, QPointF(x, y), key.scale, key.scale);
                const QPainterPath keyShape = rounded(centredRect(QPointF(x, y), 20, 16), 4);
                fill(painter, keyShape, grey(0.93));
                stroke(painter, keyShape, black(0.2), 0.7);
                drawText(painter, QPointF(x, y), text(key.label), keyFont, primary());
                x += 23;
            }
        }
        // Drawn last, so the click flash darkens the field's contents too.
        fill(painter, shape, black(f.flash));
    }
    {
        Layer pointer(painter, pointerOpacity(t));
        if (painter.opacity() > 0) MacCursor{cursor(t)}.paint(painter);
    }
    painter.restore();
}

}  // namespace kestrune
