#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <QColor>

class QPainter;

namespace kestrune {

// An outline mouse, 34 × 54 points, with its left or right button lit in the accent colour.
struct MouseGraphic {
    enum class Button { none, left, right };

    Button lit = Button::none;
    QColor stroke = Qt::black;

    static constexpr double kWidth = 34;
    static constexpr double kHeight = 54;
    static constexpr double kLitHeight = 26;

    // Draws the mouse in the frame whose top-left corner is `origin`.
    void paint(QPainter& painter, CanvasPoint origin) const;
};

}  // namespace kestrune
