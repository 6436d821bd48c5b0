#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/PlistValue.hpp"

#include <cstdint>
#include <optional>
#include <set>

namespace kestrune {

// The Accessibility hit test that never reaches through the application's own windows: at
// a point covered by one of them it answers kAXErrorCannotComplete without asking. The window
// list is read afresh on every call.
struct SafeAXHitTest {
    using WindowNumbers = std::set<std::int64_t>;

    // Hit-tests `element` (the system-wide element or an application element) at (x, y);
    // the found element goes into `found`, which is left untouched on refusal. Any thread; own
    // click-through windows are looked through on the main thread only (elsewhere they count as
    // every other own window).
    static AXError copyElement(const AXElementRef& element, float x, float y, AXElementRef& found);

    // The numbers of the application's windows that ignore the mouse, as the window server
    // publishes them for every thread.
    static WindowNumbers passThroughWindows();

    // Whether the topmost deciding window at `point` belongs to `pid`: own windows count at any
    // layer and alpha (unless their number is in `passThrough`), other windows only at layer 0
    // with a visible alpha.
    static bool hasWindow(std::int32_t pid, Point point, const PlistValue::Array& windows,
                          const WindowNumbers& passThrough);

    // `hasWindow` over the current on-screen window list.
    static bool isOverOwnWindow(Point point, std::int32_t pid, const WindowNumbers& passThrough);

    // The owner of the topmost visible window containing `point`, or none (also when that
    // window's owner cannot be read).
    static std::optional<std::int32_t> topmostOwner(Point point, const PlistValue::Array& windows);
};

}  // namespace kestrune
