#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class LightroomLabels;

// Which Spot Removal slider a control drives.
enum class RetouchBrushParameter { size, feather };

// The small Accessibility reads of the brush sliders' discovery, each bounded: every message
// carries a 0.005 s messaging time-out, and none is sent once the uptime has reached `deadline`.
// A read that fails, times out or has an unexpected type is nothing. Any thread.
struct BrushSizeAX {
    static constexpr float kMessageTimeout = 0.005f;

    double deadline = 0;  // absolute uptime

    bool expired() const;
    // The attribute's value, or nothing.
    std::optional<AXValue> value(const AXElementRef& element, const std::string& attribute) const;
    // A number attribute, or nothing.
    std::optional<double> number(const AXElementRef& element, const std::string& attribute) const;
    // "AXPosition" and "AXSize", both positive in size, or nothing.
    std::optional<Rect> frame(const AXElementRef& element) const;
    // The element of the application at a screen point, never through one of this application's
    // own windows; nothing on any error.
    AXElementRef hit(const AXElementRef& app, Point point) const;
    // `hit`, then the element hit and at most four of its ancestors: the first slider, or nothing
    // at an unreadable role, a window, scroll area, menu or text field, or a parent that is no element.
    AXElementRef sliderHit(const AXElementRef& app, Point point) const;
    // "AXChildren", then the elements of "AXChildrenInNavigationOrder" not among them.
    std::vector<AXElementRef> children(const AXElementRef& element) const;
    // Whether the element's "AXValue" can be set (the query succeeds and answers yes).
    bool settable(const AXElementRef& element) const;
    // A caption's text: its "AXValue" when that is a text, else its "AXTitle" when that is, else "".
    std::string captionText(const AXElementRef& element) const;

    // Spot Removal's caption tests: "AXValue", then "AXTitle", each compared with the row's text.
    bool matchesRetouch(const AXElementRef& caption, RetouchBrushParameter parameter, const LightroomLabels& labels) const;
    // The caption text (as `captionText`) compared with Spot Removal's Opacity row.
    bool matchesOpacity(const AXElementRef& caption, const LightroomLabels& labels) const;
};

}  // namespace kestrune
