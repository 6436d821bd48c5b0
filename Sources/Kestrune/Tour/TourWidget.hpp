#pragma once

#include "Kestrune/Tour/TourTime.hpp"
#include "Kestrune/Widget/WidgetCopyIcon.hpp"

class QPainter;

namespace kestrune {

// A miniature of the floating widget: its grip and its copy button with the application's own
// copy icon, the badge popping and glowing (`pop`) and the button pressed (`press`).
struct TourWidget {
    int count = 0;
    bool all = false;
    bool locked = false;
    double pop = 0;
    double press = 0;
    bool busy = false;

    static constexpr double kWidth = 65;
    static constexpr double kHeight = 54;
    // The grip's centre from the widget's centre.
    static constexpr double kGripOffset = -21.5;
    // The copy button's centre from the widget's centre.
    static constexpr double kButtonOffset = 6.5;

    double buttonFillOpacity() const { return 0.055 + 0.17 * press; }
    double iconScale() const { return 1 - 0.06 * press; }
    double glowOpacity() const { return 0.7 * pop; }
    WidgetCopyIcon icon() const;

    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
