#pragma once

#include "Kestrune/Tour/TourTime.hpp"
#include "Kestrune/Tour/WidgetMenuKit.hpp"

#include <array>
#include <string>

class QPainter;

namespace kestrune {

// The pointer right-clicks the widget, opens More and clicks "Auto exposure"; the menus give way
// to five thumbnails whose exposure values count up while the photos even out. 11.2 s, looping.
struct AutoExposureScene {
    static constexpr double kDuration = 11.2;
    static constexpr std::array<double, 5> kBefore{-0.3, 0.2, -0.12, -0.22, 0.14};
    static constexpr std::array<double, 5> kAfter{1.3, -0.8, 0.5, 0.9, -0.6};

    // The menu layer's placement: scaled about the canvas's top-left corner, then moved.
    static constexpr double kMenuScale = 0.78;
    static constexpr CanvasPoint kMenuOffset{32, 13.64};

    static WidgetMenuKit::Panel menu(double hoverMore);
    static WidgetMenuKit::Panel submenu(double hoverAuto, double flash);

    struct Cell {
        int kind = 0;
        double badge = 0;
        double brightness = 0;
        std::string value;
        bool primaryValue = false;  // primary at 0.85, else the secondary style
    };
    struct Frame {
        double menuLayerOpacity = 1;  // widget stage, menus and pointer
        double menusOpacity = 0;
        double menusGrowth = 0.92;  // of the 0.78 placement scale
        double hoverMore = 0;
        double submenuOpacity = 0;
        double hoverAuto = 0;
        double flash = 0;
        CanvasPoint pointer;
        double pointerOpacity = 0;
        double resultOpacity = 0;
        std::array<Cell, 5> cells;
    };
    // "0.0" while |v| < 0.05, else v with its sign and one decimal.
    static std::string valueText(double v);
    static Frame frame(double t);
    static void paint(QPainter& painter, double t);
};

}  // namespace kestrune
