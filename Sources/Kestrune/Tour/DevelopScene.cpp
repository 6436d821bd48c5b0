/*
 * Draws a still picture from the list of module names, with no timing involved. labels() marks the
 * highlighted names, naturalBar() measures them, bar() centres the measured size together with the
 * widget row below, and paint() walks the same labels from left to right. Measuring and painting
 * repeat the same fonts, gaps and padding, so a change to one has to be made in the other.
 */
#include "Kestrune/Tour/DevelopScene.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourScene.hpp"
#include "Kestrune/Tour/TourWidget.hpp"

namespace kestrune {

std::vector<DevelopScene::Label> DevelopScene::labels() const {
    std::vector<Label> result;
    for (const auto& name : modules) result.push_back({name, name == "Develop"});
    return result;
}

namespace {

// The bar's natural size: its labels, their spacing and its padding.
QSizeF naturalBar(const std::vector<DevelopScene::Label>& entries) {
    using namespace TourDrawing;
    const QFont regular = font(9.5);
    const QFont bold = font(9.5, QFont::Bold);
    double rowWidth = 0;
    for (const auto& label : entries) {
        // A highlighted label is measured in bold and gets 12 more for its coloured box, 6 on each
        // side.
        rowWidth += textWidth(label.highlighted ? bold : regular, text(label.name)) + (label.highlighted ? 12 : 0);
    }
    // The size is unsigned, so with no labels size() - 1 would wrap round to a huge number; an
    // empty list gives a bar of just the padding, 20 wide.
    if (!entries.empty()) rowWidth += 8.0 * static_cast<double>(entries.size() - 1);
    return {rowWidth + 20, textHeight(regular) + 6 + 14};
}

}  // namespace

QRectF DevelopScene::bar() const {
    const QSizeF size = naturalBar(labels());
    // The height covers the bar, a gap of 14 and the widget row of 38, so bar and row are centred
    // as one block.
    const double total = size.height() + 14 + 38;
    const double top = (TourScene::kHeight - total) / 2;
    return QRectF(TourScene::kWidth / 2 - size.width() / 2, top, size.width(), size.height());
}

void DevelopScene::paint(QPainter& painter) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont regular = font(9.5);
    const QFont bold = font(9.5, QFont::Bold);
    const double labelHeight = textHeight(regular) + 6;
    const auto entries = labels();
    const QRectF placed = bar();
    fill(painter, rounded(placed, 7), grey(0.2));
    // Starts inside the left half of the 20 padding; each label then advances x by its width and
    // the gap of 8 that naturalBar() counted.
    double x = placed.left() + 10;
    const double y = placed.center().y();
    for (const auto& label : entries) {
        const QString name = text(label.name);
        if (label.highlighted) {
            const double width = textWidth(bold, name) + 12;
            fill(painter, rounded(QRectF(x, y - labelHeight / 2, width, labelHeight), 5), accent());
            drawText(painter, QPointF(x + width / 2, y), name, bold, Qt::white);
            x += width + 8;
        } else {
            const double width = textWidth(regular, name);
            drawText(painter, QPointF(x + width / 2, y), name, regular, grey(0.62));
            x += width + 8;
        }
    }

    // The widgets' 65 × 54 drawing scaled to 0.7 sits in frames of 46 × 38; the row is
    // 46 + 14 + arrow + 14 + 46 wide.
    const double rowY = placed.bottom() + 14 + 19;
    const double arrow = 13;
    // The row is 46 + 14 + 13 + 14 + 46 = 133 wide, which puts the arrow's centre, 66.5 from the
    // left, in the middle of the canvas.
    const double rowLeft = TourScene::kWidth / 2 - (46 + 14 + arrow + 14 + 46) / 2;
    auto widget = [&](const TourWidget& drawing, double centreX, double opacity) {
        Layer layer(painter, opacity);
        // Scaling about the widget's own centre shrinks it in place; scaling about the canvas
        // origin would move it as well.
        scaleAbout(painter, QPointF(centreX, rowY), 0.7, 0.7);
        drawing.paint(painter, {centreX, rowY});
    };
    widget(TourWidget{0, false, true, 0, 0, false}, rowLeft + 23, 0.38);
    SymbolIcons::paint(painter, "arrow.right", centredRect(QPointF(rowLeft + 46 + 14 + arrow / 2, rowY), arrow, arrow),
                       accent(), true);
    widget(TourWidget{2, false, false, 0, 0, false}, rowLeft + 46 + 14 + arrow + 14 + 23, 1);
    painter.restore();
}

}  // namespace kestrune
