#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

#include <string>
#include <vector>

class QPainter;

namespace kestrune {

// The application's own small icon set, drawn with paths and keyed by the names of the system
// symbols they stand for ("checkmark.circle.fill", "clock.fill", "arrow.right", …).
struct SymbolIcons {
    static bool knows(const std::string& name);
    // Every name with a drawing, in order.
    static std::vector<std::string> names();
    // Draws the symbol centred in `box`, `box`'s smaller side being the symbol's size; bold
    // draws heavier strokes. An empty name draws nothing; an unknown one draws a dashed
    // placeholder square and logs a fault the first time it is drawn.
    static void paint(QPainter& painter, const std::string& name, const QRectF& box, const QColor& color,
                      bool bold = false);
    static QPixmap pixmap(const std::string& name, double size, const QColor& color, bool bold = false);
};

}  // namespace kestrune
