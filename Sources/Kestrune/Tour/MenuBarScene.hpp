#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <string>
#include <vector>

class QPainter;

namespace kestrune {

// A miniature desktop: the pointer opens the application's menu-bar icon, moves down to the
// fourth item ("Show tips"), clicks it, and the menu closes. 6.4 s, looping.
struct MenuBarScene {
    static constexpr double kDuration = 6.4;
    static constexpr std::size_t kClickedItem = 3;

    std::vector<std::string> items{"Settings…", "Show / hide widget", "Check for Updates…", "Show tips"};

    struct Frame {
        double open = 0;
        double toItem = 0;
        double flash = 0;
        double iconHighlight = 0;  // black opacity behind the icon
        double menuScale = 0.92;
        CanvasPoint pointer;
        double pointerOpacity = 0;
        std::vector<double> itemBackgrounds;  // black opacity behind each item
    };
    Frame frame(double t) const;
    void paint(QPainter& painter, double t) const;
};

}  // namespace kestrune
