#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The Accessibility reads with which the native sync looks at Lightroom's dialogs. A read that
// fails, or gives a value of another kind, gives no value (texts: the empty text). Texts have
// every "…" written as "...".
struct NativeSyncElement {
    static std::string text(const AXElementRef& element, const char* attribute);
    static std::optional<std::string> string(const AXElementRef& element, const char* attribute);
    // "AXChildren", or none.
    static std::vector<AXElementRef> children(const AXElementRef& element);
    // An element-valued attribute, or null.
    static AXElementRef element(const AXElementRef& element, const char* attribute);
    // An integer ("AXValue" of a checkbox: 0 clear, 1 set); a Boolean counts as 0 or 1.
    static std::optional<std::int64_t> integer(const AXElementRef& element, const char* attribute);
    static std::optional<bool> boolean(const AXElementRef& element, const char* attribute);
    static std::optional<Point> point(const AXElementRef& element, const char* attribute);
    static std::optional<Size> size(const AXElementRef& element, const char* attribute);
    // "AXPosition" and "AXSize", both readable.
    static std::optional<Rect> frame(const AXElementRef& element);
    // "AXPress"; whether it succeeded.
    static bool press(const AXElementRef& element);
    // The element's process, or none.
    static std::optional<int> pid(const AXElementRef& element);
};

}  // namespace kestrune
