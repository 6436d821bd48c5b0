/*
 * Finds the bounding box of a path's points in one pass, growing a box that starts at the first
 * point seen.
 */
#include "Platform/Graphics.hpp"

#include <algorithm>

namespace kestrune {

Rect VectorPath::controlBounds() const {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto include = [&](Point p) {
        if (!any) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            any = true;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    for (const auto& element : elements) {
        // A close element holds a default (0, 0) end point, which would stretch the box to the
        // origin.
        if (element.verb == Verb::close) continue;
        include(element.to);
        if (element.verb == Verb::curveTo) {
            include(element.control1);
            include(element.control2);
        }
    }
    return any ? Rect(minX, minY, maxX - minX, maxY - minY) : Rect();
}

}  // namespace kestrune
