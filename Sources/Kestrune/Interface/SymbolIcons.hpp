#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

#include <string>

class QPainter;

namespace kestrune {

// The application's own small icon set, drawn with paths and keyed by the names of the system
// symbols they stand for ("checkmark.circle.fill", "clock.fill", "arrow.right", …).
struct SymbolIcons {
    static bool knows(const std::string& name);
    // Draws the symbol centred in `box`, `box`'s smaller side being the symbol's size; bold
    // draws heavier strokes. Unknown names draw nothing.
    static void paint(QPainter& painter, const std::string& name, const QRectF& box, const QColor& color,
                      bool bold = false);
    static QPixmap pixmap(const std::string& name, double size, const QColor& color, bool bold = false);
};

}  // namespace kestrune
