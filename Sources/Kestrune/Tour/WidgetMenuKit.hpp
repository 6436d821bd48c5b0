#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

class QPainter;

namespace kestrune {

// The miniature menus of the widget in the tour pictures: rows with an optional check-mark
// column, hover and click flash and a submenu chevron; hairline separators; and the panel around
// them.
struct WidgetMenuKit {
    struct Row {
        std::string title;
        std::optional<double> tick;  // check mark opacity; none leaves no check-mark column
        double hover = 0;
        double flash = 0;
        bool chevron = false;

        double background() const { return 0.09 * hover + 0.12 * flash; }
        // Where the title starts, from the row's leading edge.
        double titleInset() const { return 7 + (tick ? 11 : 0); }
    };
    struct Hairline {};
    using Item = std::variant<Row, Hairline>;

    static constexpr double kRowHeight = 15;
    static constexpr double kHairlineHeight = 0.6 + 5;

    static Row row(std::string title, std::optional<double> tick = std::nullopt, double hover = 0, double flash = 0,
                   bool chevron = false) {
        return Row{std::move(title), tick, hover, flash, chevron};
    }
    static Item hairline() { return Hairline{}; }

    // A panel of `width` around `items`, top to bottom.
    struct Panel {
        double width = 112;
        std::vector<Item> items;

        double height() const;
        // The centre of row `title` from the panel's centre; none when there is no such row.
        std::optional<CanvasPoint> rowCentre(const std::string& title) const;
        void paint(QPainter& painter, CanvasPoint centre) const;
    };
    static Panel panel(double width, std::vector<Item> items) { return Panel{width, std::move(items)}; }
};

// The opening shot of the menu pictures: the widget at the left edge of the canvas being clicked,
// with a ripple under the pointer.
struct WidgetMenuStage {
    struct Frame {
        double press = 0;
        double ripple = 0;
    };
    static Frame frame(double t);
    static void widget(QPainter& painter, double t);
};

}  // namespace kestrune
