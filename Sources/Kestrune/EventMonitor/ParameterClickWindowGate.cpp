/*
 * Finds the frontmost on-screen window under a point and checks whether it belongs to this
 * application. With no screens, no window there or no usable window number, the click is not
 * blocked.
 */
#include "Kestrune/EventMonitor/ParameterClickWindowGate.hpp"

#include "Platform/NumberRange.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

bool ParameterClickWindowGate::blocks(Point point) {
    const auto& windowServer = Platform::current().windowServer;
    const auto screens = windowServer.screens();
    if (screens.empty()) return false;
    // The window list speaks top-left coordinates (from the screen with the menu bar), front to back.
    const Point listPoint = flippedPoint(point, screens.front().frame.height());
    std::optional<int> topmost;
    const WindowList list = windowServer.onScreenWindowList();
    for (const auto& entry : windowEntries(list)) {
        const auto* info = entry.dictionaryValue();
        if (!info) continue;
        auto bounds = info->find(WindowListKey::bounds);
        if (bounds == info->end()) continue;
        auto rect = rectFromWindowBounds(bounds->second);
        if (!rect || !rect->contains(listPoint)) continue;
        auto number = info->find(WindowListKey::number);
        if (number != info->end()) {
            if (auto value = number->second.numberValue()) topmost = truncatedInteger<int>(*value);
        }
        // Only the first window containing the point counts. If it has no number the search still
        // stops, as windows behind it are covered.
        break;
    }
    if (!topmost || *topmost <= 0) return false;
    for (const auto& window : windowServer.ownWindows()) {
        // A window of ours that lets the mouse through, like the highlight panel, does not block.
        if (window.number == *topmost && window.visible && !window.ignoresMouseEvents) return true;
    }
    return false;
}

}  // namespace kestrune
