#include "Kestrune/Interface/OverlayScrollBar.hpp"

#include <QPainter>
#include <QStyleOptionSlider>

namespace kestrune {

OverlayScrollBar::OverlayScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    // The style sheet only removes the arrows and the track, so that the knob's place as the style
    // computes it (for dragging) is where it is drawn.
    setStyleSheet(QString("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; border: none; }"
                          "QScrollBar::handle:vertical { min-height: 24px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                      .arg(kWidth));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

std::optional<QRectF> OverlayScrollBar::knob() const {
    if (!isEnabled() || maximum() <= minimum()) return std::nullopt;  // disabled, or everything in view
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRectF knob = QRectF(style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this))
                            .adjusted(3, 2, -3, -2);
    if (knob.width() <= 0 || knob.height() <= 0) return std::nullopt;
    return knob;
}

void OverlayScrollBar::paintEvent(QPaintEvent*) {
    const auto rect = knob();
    if (!rect) return;
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(0.26);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(*rect, rect->width() / 2, rect->width() / 2);
}

}  // namespace kestrune
