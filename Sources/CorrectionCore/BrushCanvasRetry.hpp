#pragma once

namespace kestrune {

struct Point;

// A brush press whose canvas check failed may still count as over Lightroom's canvas when it lies
// close to where the canvas was proved a moment ago.
struct BrushCanvasRetry {
    static constexpr double maximumDistance = 8;  // points
    static constexpr double maximumAge = 1.5;     // seconds

    // True when 0 ≤ age ≤ 1.5 and the points are at most 8 points apart (both bounds inclusive).
    static bool isNearVerifiedPoint(const Point& point, const Point& verified, double age);
};

}  // namespace kestrune
