/*
 * Paints the labels of a shared menu item view, reading them anew at each paint, while the
 * widget's size is taken once, on construction.
 */
#include "Kestrune/Interface/MenuItemViewWidget.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"

#include <QPainter>

namespace kestrune {

MenuItemViewWidget::MenuItemViewWidget(std::shared_ptr<MenuItemView> view, QWidget* parent)
    : QWidget(parent), view_(std::move(view)) {
    // Needs a view that is not null. Fractions are cut off: a width of 200.7 gives 200.
    setFixedSize(static_cast<int>(view_->size.width), static_cast<int>(view_->size.height));
}

void MenuItemViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const auto& label : view_->labels) {
        painter.setFont(ViewFonts::menuFont(label.bold, label.monospacedDigits));
        QRectF frame(label.frame.origin.x, label.frame.origin.y, label.frame.size.width, label.frame.size.height);
        // Labels with monospaced digits go through ViewFonts, the others straight to the painter.
        if (label.monospacedDigits) {
            ViewFonts::drawTabular(painter, frame, QString::fromStdString(label.text));
        } else {
            painter.drawText(frame, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(label.text));
        }
    }
}

}  // namespace kestrune
