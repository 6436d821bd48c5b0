/*
 * Works out the rectangles of a hint panel and its label from the given screens, pointer and text
 * measurements alone. With no screen under the pointer and no main screen there is no result.
 */
#include "Kestrune/Interface/TopHintLayout.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

std::optional<TopHintLayout::Result> TopHintLayout::compute(const Input& input) {
    std::optional<HintScreen> screen;
    for (const auto& candidate : input.screens) {
        if (candidate.frame.contains(input.mouseX, input.mouseY)) {
            screen = candidate;
            break;
        }
    }
    if (!screen) screen = input.mainScreen;
    if (!screen) return std::nullopt;

    const HintRect& visible = screen->visibleFrame;
    double textWidth = std::ceil(input.oneLineWidth);
    double widest = std::max(visible.width - 48, 80.0);
    // On a wide screen a 200.3-point text rounds up to 201 and gives a 241-point panel; a longer
    // one wraps.
    double width = std::min(widest, textWidth + 40);
    double textHeight = input.wrappedHeight ? std::ceil(std::min(input.wrappedHeight(width - 40), 1000.0)) : 0;
    double height = std::max(textHeight + 22, 42.0);

    Result result;
    result.panel = HintRect{visible.midX() - width / 2, visible.maxY() - 26 - height, width, height};
    result.label = HintRect{16, 11, width - 32, height - 22};
    return result;
}

}  // namespace kestrune
