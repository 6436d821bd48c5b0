#pragma once

#include "Kestrune/Tour/LRPanelMock.hpp"

class QPainter;

namespace kestrune {

// Editing in a Develop panel while the widget counts: Exposure then Contrast move, and the count
// goes 0, 1, 2 with a pop at each step. 7 s, looping.
struct EditScene {
    static constexpr double kDuration = 7;

    struct Frame {
        int count = 0;
        double pop = 0;
        LRPanelMock panel;
    };
    static Frame frame(double t);
    static void paint(QPainter& painter, double t);
};

}  // namespace kestrune
