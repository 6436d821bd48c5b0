#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/WindowServer.hpp"

#include <optional>
#include <vector>

namespace kestrune {

// Where the exclusions window opens: on the screen under the pointer (else the main screen),
// no larger than its visible frame less 40 points of height, centred on it.
struct SyncExclusionsWindowPlacement {
    struct Input {
        Size content;                        // the window's content size now
        double titleBarHeight = 0;           // what the frame adds above the content
        std::vector<ScreenInfo> screens;     // bottom-left coordinates, the menu-bar screen first
        std::optional<ScreenInfo> mainScreen;
        std::optional<Point> pointer;        // global top-left coordinates
    };
    struct Result {
        Size content;
        // The frame's bottom-left corner in bottom-left coordinates; none: centred by the platform.
        std::optional<Point> origin;
        std::optional<ScreenInfo> screen;
    };
    static Result compute(const Input& input);
};

}  // namespace kestrune
