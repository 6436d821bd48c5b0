#pragma once

#include "Kestrune/EventMonitor/MaskGroupClickContext.hpp"
#include "Platform/Geometry.hpp"

#include <optional>
#include <string>

namespace kestrune {

// A Shift-click on the "Masks" header, from the swallowed mouse-down to its release. The click
// counts only when it is released within 0.6 s, within 4 points of where it was pressed and still
// on the header, with Shift alone held throughout and the plug-in's state unchanged.
struct MaskGroupHeaderGesture {
    static constexpr double kLongestClick = 0.6;
    static constexpr double kSlop = 4.0;

    struct Press {
        Point point;
        Rect bounds;  // the header's frame at the mouse-down
        MaskGroupClickContext context;
        double time = 0;  // system uptime
        bool cancelled = false;
    };
    std::optional<Press> press;

    // Whether `location` lies more than 4 points from where the button went down.
    static bool beyondSlop(Point pressed, Point location);

    // Ends the press: the command to send for a click that counts, else none.
    std::optional<std::string> release(Point location, const std::optional<MaskGroupClickContext>& context, bool eligible,
                                       double now);
};

}  // namespace kestrune
