/*
 * Picks the screen under the pointer, or else the main screen, limits the content to its visible
 * area and centres the frame there, title bar included; without a screen the size is returned
 * unchanged and no origin is set.
 */
#include "Kestrune/Sync/SyncExclusionsWindowPlacement.hpp"

#include <algorithm>

namespace kestrune {

SyncExclusionsWindowPlacement::Result SyncExclusionsWindowPlacement::compute(const Input& input) {
    Result result;
    result.content = input.content;
    if (input.pointer && !input.screens.empty()) {
        // The pointer in the screens' coordinates: y from the bottom of the menu-bar screen.
        const Point pointer{input.pointer->x, input.screens.front().frame.maxY() - input.pointer->y};
        for (const auto& screen : input.screens) {
            if (screen.frame.contains(pointer)) {
                result.screen = screen;
                break;
            }
        }
    }
    if (!result.screen) result.screen = input.mainScreen;
    if (!result.screen) return result;
    const Rect& visible = result.screen->visibleFrame;
    result.content.width = std::min(visible.width(), input.content.width);
    result.content.height = std::min(visible.height() - 40, input.content.height);
    const double frameHeight = result.content.height + input.titleBarHeight;
    // For a visible area of 1440 by 875 starting at 0, content of 1000 by 590 and a title bar of
    // 28, x is 720 - 500 = 220 and y is 437.5 - 309 = 128.5.
    result.origin = Point{visible.minX() + visible.width() / 2 - result.content.width / 2,
                          visible.midY() - frameHeight / 2};
    return result;
}

}  // namespace kestrune
