#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrune {

// A point on the tour's 288 × 124 canvas (x right, y down), plain so the frame models need no
// drawing library.
struct CanvasPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CanvasPoint&) const = default;
    // The point moved towards `target` by the fraction `k` (0 stays, 1 arrives).
    CanvasPoint towards(CanvasPoint target, double k) const { return {x + k * (target.x - x), y + k * (target.y - y)}; }
};

// The time of a tour picture's story, in seconds from the start of its pass, with the two eased
// quantities every story builds its motion from.
struct TourTime {
    double t = 0;

    // A smooth step from 0 at a to 1 at b; a plain step at b when b is not after a. The stories are
    // written in decimal seconds, which binary doubles hold only nearly, so the fraction is rounded to
    // 1e-12: the middle of 2.4…2.8 at 2.6 is then exactly one half rather than a hair above it.
    double ramp(double a, double b) const {
        if (b <= a) return t >= b ? 1.0 : 0.0;
        double p = std::round((t - a) / (b - a) * 1e12) / 1e12;
        if (p <= 0) return 0;
        if (p > 1) return 1;
        return p * p * (3 - 2 * p);
    }
    // One arch from 0 at a through 1 at a + d/2 back to 0 at a + d.
    double bump(double a, double d) const {
        if (!(t > a && t < a + d)) return 0;
        return std::sin(std::numbers::pi * (t - a) / d);
    }
};

}  // namespace kestrune
