/*
 * Fills the widget's whole area with one antialiased rounded rectangle, using the colour and
 * radius fixed at construction, and paints nothing outside the rounded corners.
 */
#include "Kestrune/Interface/RoundedBackground.hpp"

#include <QPainter>
#include <QPainterPath>

namespace kestrune {

RoundedBackground::RoundedBackground(QColor fill, double radius, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), fill_(fill), radius_(radius) {}

void RoundedBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fill_);
}

}  // namespace kestrune
