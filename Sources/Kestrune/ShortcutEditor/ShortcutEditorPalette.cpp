/*
 * Gives the editor's rows their fonts, text colours and opacity, working on the widget passed in
 * and keeping no state of its own.
 */
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"

#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace kestrune {

QFont ShortcutEditorPalette::systemFont(double points, QFont::Weight weight) { return ViewFonts::system(points, weight); }

QColor ShortcutEditorPalette::primary(const QWidget* widget, double alpha) {
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(alpha);
    return color;
}

void ShortcutEditorPalette::makeSecondary(QWidget* widget) { TextTint::apply(widget, 0.6); }

void ShortcutEditorPalette::setOpacity(QWidget* widget, double opacity) {
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // A QGraphicsOpacityEffect already on the widget is reused, so repeated refreshes only change
    // its number. With another kind of effect the cast gives null, and setGraphicsEffect deletes
    // that effect when the new one goes in.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace kestrune
