#pragma once

#include "Kestrune/Tour/TourTime.hpp"

class QPainter;

namespace kestrune {

// The pointer grabs the widget by its grip, lifts it, drags it 120 points right onto a faint
// outline of its new place and lets go. 5 s, looping.
struct DragScene {
    static constexpr double kDuration = 5;

    struct Frame {
        double widgetX = 90;
        double lift = 1;  // the dragged widget's scale
        CanvasPoint pointer;
        double pointerOpacity = 0;
    };
    static Frame frame(double t);
    static void paint(QPainter& painter, double t);
};

}  // namespace kestrune
