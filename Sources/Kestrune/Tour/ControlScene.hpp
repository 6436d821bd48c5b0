#pragma once

#include "Kestrune/Tour/QuickInputBar.hpp"

#include <array>
#include <string>
#include <vector>

class QPainter;

namespace kestrune {

// Holding Control while dragging changes every selected photo by the same amount: three photos
// with their own starting values, the Control key pressed, the mouse dragging right, and every
// badge rising by 0.5. 7.5 s, looping.
struct ControlScene {
    static constexpr double kDuration = 7.5;

    // The starting value of each of the three photos; a missing or negative value counts as 0.
    std::vector<double> before{0.3, 0.8, 1.4};

    struct Cell {
        double brightness = 0;
        std::string badge;
        double badgeOpacity = 0;
        double badgeScale = 0.85;
    };
    struct Frame {
        double delta = 0;
        std::array<Cell, 3> cells;
        QuickInputBar bar;
    };
    double start(std::size_t index) const;
    Frame frame(double t) const;
    void paint(QPainter& painter, double t) const;
};

}  // namespace kestrune
