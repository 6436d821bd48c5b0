#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace kestrune {

// The fonts and colours the shortcut editor's widgets share: the system font at a size, and the
// primary label colour at an opacity (the editor's fills and outlines are all of that kind).
struct ShortcutEditorPalette {
    static QFont systemFont(double points, QFont::Weight weight = QFont::Normal);
    // The widget's text colour at `alpha`.
    static QColor primary(const QWidget* widget, double alpha = 1);
    // Draws the widget's text in the secondary label colour.
    static void makeSecondary(QWidget* widget);
    // Draws the widget (and its children) at `opacity`; 1 removes the effect.
    static void setOpacity(QWidget* widget, double opacity);
};

}  // namespace kestrune
