#pragma once

#include <algorithm>

namespace kestrune {

// Screen geometry in points. Unless a type says otherwise, coordinates are global with the
// origin at the top left of the main display and y growing downwards, as Accessibility and
// the window list use them.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
    Rect(Point at, Size extent) : origin(at), size(extent) {}

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double width() const { return maxX() - minX(); }
    double height() const { return maxY() - minY(); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Half-open on the far edges: a point on the right or bottom edge lies outside.
    bool contains(Point point) const {
        return !isEmpty() && point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }
    // The common part of two rectangles; empty (all zero) when they do not overlap.
    Rect intersection(const Rect& other) const {
        double left = std::max(minX(), other.minX()), right = std::min(maxX(), other.maxX());
        double top = std::max(minY(), other.minY()), bottom = std::min(maxY(), other.maxY());
        if (right <= left || bottom <= top) return Rect();
        return Rect(left, top, right - left, bottom - top);
    }
    bool operator==(const Rect&) const = default;
};

// A rectangle between the window list's coordinates (origin at the top left of the main display,
// y down) and the application framework's (origin at the bottom left, y up); the same in both
// directions. `mainHeight` is the height of the display with the menu bar.
inline Rect flippedRect(const Rect& rect, double mainHeight) {
    return Rect(rect.minX(), mainHeight - rect.maxY(), rect.width(), rect.height());
}
inline Point flippedPoint(Point point, double mainHeight) { return Point{point.x, mainHeight - point.y}; }

}  // namespace kestrune
