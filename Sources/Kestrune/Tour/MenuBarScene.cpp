/*
 * Draws the menu-bar story as a pure function of time: frame() turns t into opacities, a scale and
 * a pointer position, and paint() draws them from back to front, desktop first and pointer last.
 * Nothing is kept between calls except the glyph image, so any t can be drawn in any order. The
 * pointer follows fixed canvas coordinates that have to agree with the layout computed in paint().
 */
#include "Kestrune/Tour/MenuBarScene.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/VectorImageRenderer.hpp"
#include "Kestrune/Interface/KestruneStatusIcon.hpp"
#include "Kestrune/Tour/MacCursor.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

#include <QLinearGradient>

namespace kestrune {

MenuBarScene::Frame MenuBarScene::frame(double t) const {
    const TourTime at{t};
    Frame f;
    // The first ramp opens the menu and the second takes the same amount away again, so one value
    // drives its opacity, its scale and the icon highlight.
    f.open = at.ramp(1.35, 1.65) - at.ramp(5.2, 5.6);
    f.toItem = at.ramp(2.0, 2.7);
    f.flash = at.bump(3.0, 0.3);
    f.iconHighlight = 0.14 * f.open;
    f.menuScale = 0.92 + 0.08 * f.open;
    // Each leg starts from the result of the one before. The stop at (262, 22) lies on the icon,
    // centred at (261, 16.5), and (196, 78) lies in the fourth row, which spans y 67.7 to 81.7.
    // Changing the number of items moves the rows but not this target.
    f.pointer = CanvasPoint{170, 104}.towards({262, 22}, at.ramp(0.4, 1.1)).towards({196, 78}, f.toItem);
    f.pointerOpacity = at.ramp(0.1, 0.4) * (1 - at.ramp(5.2, 5.7));
    // One entry per item, because paint() reads this list with the same index as items. With
    // toItem and flash both at 1 the clicked row gets 0.07 + 0.12 = 0.19.
    for (std::size_t i = 0; i < items.size(); ++i) {
        f.itemBackgrounds.push_back(i == kClickedItem ? 0.07 * f.toItem + 0.12 * f.flash : 0.0);
    }
    return f;
}

void MenuBarScene::paint(QPainter& painter, double t) const {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF desktop = centredRect(QPointF(144, 62), 272, 108);
    QLinearGradient gradient(desktop.topLeft(), desktop.bottomRight());
    gradient.setColorAt(0, rgb(0.78, 0.84, 0.93));
    gradient.setColorAt(1, rgb(0.92, 0.86, 0.85));
    painter.fillPath(rounded(desktop, 8), gradient);
    {
        painter.save();
        const QRectF bar = centredRect(QPointF(144, 16.5), 272, 17);
        // The rounded shape reaches 8 below the bar, so its lower corners fall outside.
        // Intersecting it with the plain bar leaves round top corners that match the desktop and a
        // straight bottom edge.
        QPainterPath top = rounded(bar.adjusted(0, 0, 0, 8), 8);
        QPainterPath square;
        square.addRect(bar);
        fill(painter, top.intersected(square), white(0.55));
        painter.restore();
    }

    // Status icons: wifi, battery and the application's glyph, spaced 12 and centred at 240.
    const double iconsWidth = 9 + 12 + 9 + 12 + 20;
    // The row is 62 wide, so it starts at 209 and puts the symbols at 213.5 and 234.5 and the
    // glyph at 261.
    double x = 240 - iconsWidth / 2;
    SymbolIcons::paint(painter, "wifi", centredRect(QPointF(x + 4.5, 16.5), 9, 9), primary());
    x += 9 + 12;
    SymbolIcons::paint(painter, "battery.75", centredRect(QPointF(x + 4.5, 16.5), 9, 9), primary());
    x += 9 + 12;
    const QPointF icon(x + 10, 16.5);
    fill(painter, rounded(centredRect(icon, 20, 14), 3), black(f.iconHighlight));
    {
        // Rendered at the first paint and reused by all later ones.
        static const QImage glyph = VectorImageRenderer::render(*KestruneStatusIcon::make(), 4, Qt::black);
        painter.save();
        painter.setOpacity(painter.opacity() * primary().alphaF());
        painter.drawImage(centredRect(icon, 12, 12), glyph);
        painter.restore();
    }

    if (f.open > 0) {
        Layer menu(painter, f.open);
        const QFont itemFont = font(9);
        // 14 for each item, 6.6 for the separator, 14 for the quit row and 4 of padding above and
        // below: 84.6 with four items.
        const double height = 14.0 * static_cast<double>(items.size()) + 6.6 + 14 + 8;
        const QRectF frame = centredRect(QPointF(212, 64), 124, height);
        // Scaling about the top right corner keeps that corner in place near the icon while the
        // menu grows from 0.92 to full size.
        scaleAbout(painter, frame.topRight(), f.menuScale, f.menuScale);
        const QPainterPath shape = rounded(frame, 6);
        shadow(painter, frame, [&](QPainter& p) { p.fillPath(shape, Qt::black); }, black(0.2), 5, QPointF(0, 2));
        fill(painter, shape, grey(0.97));
        stroke(painter, shape, black(0.14), 0.7);
        double y = frame.top() + 4;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QRectF row(frame.left() + 3, y, 118, 14);
            fill(painter, rounded(row, 3), black(f.itemBackgrounds[i]));
            drawText(painter, row.adjusted(7, 0, -7, 0), text(items[i]), itemFont, primary(), Qt::AlignLeft);
            y += 14;
        }
        painter.fillRect(QRectF(frame.left() + 7, y + 3, 110, 0.6), black(0.16));
        y += 6.6;
        drawText(painter, QRectF(frame.left() + 10, y, 111, 14), "Quit Kestrune", itemFont, primary(), Qt::AlignLeft);
    }
    {
        Layer pointer(painter, f.pointerOpacity);
        if (painter.opacity() > 0) MacCursor{f.pointer}.paint(painter);
    }
    painter.restore();
}

}  // namespace kestrune
