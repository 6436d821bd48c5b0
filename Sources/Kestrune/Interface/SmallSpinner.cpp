/*
 * Draws a still wheel of eight spokes in the text colour, fading round the circle.
 */
#include "Kestrune/Interface/SmallSpinner.hpp"

#include <QPainter>

namespace kestrune {

SmallSpinner::SmallSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    setAccessibleName("In progress");
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::WindowText);
    for (int spoke = 0; spoke < 8; ++spoke) {
        // Opacity climbs from 0.2 for the spoke at the top to 0.9 for the last, 315 degrees
        // clockwise from it.
        colour.setAlphaF(0.2f + 0.1f * static_cast<float>(spoke));
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.translate(8, 8);
        painter.rotate(spoke * 45.0);
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -6.5));
        painter.restore();
    }
}

}  // namespace kestrune
