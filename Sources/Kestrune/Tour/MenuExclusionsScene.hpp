#pragma once

#include "Kestrune/Tour/TourTime.hpp"
#include "Kestrune/Tour/WidgetMenuKit.hpp"

class QPainter;

namespace kestrune {

// The pointer right-clicks the widget, its menu opens, the pointer clicks "Edit Exclusions…" and
// the menu gives way to a small "Sync Exclusions" panel. 6.4 s, looping.
struct MenuExclusionsScene {
    static constexpr double kDuration = 6.4;
    static constexpr double kMenuScale = 0.78;
    static constexpr CanvasPoint kMenuOffset{47, 13.64};

    static WidgetMenuKit::Panel menu(double hover, double flash);
    static WidgetMenuKit::Panel exclusions();

    struct Frame {
        double menuLayerOpacity = 0;
        double menuOpacity = 1;
        double panelOpacity = 0;
        double hover = 0;
        double flash = 0;
        CanvasPoint pointer;
        double pointerOpacity = 0;
    };
    static Frame frame(double t);
    static void paint(QPainter& painter, double t);
};

}  // namespace kestrune
