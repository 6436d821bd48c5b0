#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace kestrune {

// The fonts of the application's views, drawings and menus: the one place that sizes a font.
//
// Sizes are the layouts' own points, and one point is one pixel at 1× whatever the screen's dots
// per inch, so every font is sized in pixels. The family is Inter, whose widths are close to the
// system font the layouts were made for; where it is not installed, the system's own family.
struct ViewFonts {
    // The family every view asks for (the system's own is drawn where it is missing).
    static QString family();
    // The view font at `size` points and `weight`.
    static QFont system(double size, QFont::Weight weight = QFont::Normal);
    // The fixed-width font at `size` points, for codes and key caps.
    static QFont monospaced(double size, QFont::Weight weight = QFont::Normal);
    // `font` at `size` points, its family and weight kept.
    static QFont resized(QFont font, double size);
    // The size in points of a font made here.
    static double size(const QFont& font);
    // The scale, from `minimum` up to 1, at which `text` in `font` fits `room` points across: a
    // text that shrinks to fit is drawn at its own size scaled by it.
    static double fittingScale(const QFont& font, const QString& text, double room, double minimum);
    // The standard menu font: bold for a title; fixed-width digits for a countdown.
    static QFont menuFont(bool bold, bool monospacedDigits);
    // `text` with figures of one width, so that a countdown keeps its width: each digit in a cell
    // as wide as the font's widest, centred in it (the toolkit cannot ask a font for its tabular
    // figures). The width of its widest line, and the text drawn line by line from `frame`'s top left.
    static double tabularWidth(const QFont& font, const QString& text);
    static void drawTabular(QPainter& painter, const QRectF& frame, const QString& text);
    // Text styles of the settings pages.
    static QFont title3();
    static QFont headline();
    static QFont body();
    static QFont callout();
    static QFont subheadline();
    static QFont caption();
    static QFont caption2();
    // Makes the body font the application's default, so that menus, fields and every widget that
    // sets no font of its own draw in it. Call once the application object exists.
    static void useForApplication();
};

}  // namespace kestrune
