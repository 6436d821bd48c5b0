#pragma once

#include "Platform/Geometry.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

namespace kestrune {

// Keeps hover lookups off while content scrolls under the pointer: for 0.2 s after each scroll
// and, when the pointer's place at the scroll is known, until the pointer has moved 2 points.
struct HoverScrollGate {
    std::uint64_t revision = 0;
    double quietUntil = 0;  // system uptime
    std::optional<Point> scrollPointer;
    bool needsFreshMove = false;

    // The revision a lookup starting now may use, or none.
    std::optional<std::uint64_t> beginLookup(double now, Point pointer) {
        if (!std::isfinite(now) || now < quietUntil) return std::nullopt;
        if (needsFreshMove && scrollPointer) {
            const double dx = pointer.x - scrollPointer->x;
            const double dy = pointer.y - scrollPointer->y;
            if (!std::isfinite(dx) || !std::isfinite(dy) || dx * dx + dy * dy < 4) return std::nullopt;
        }
        needsFreshMove = false;
        return revision;
    }
};

// Pauses lookups after a slow one.
struct HoverLookupBudget {
    double pausedUntil = 0;  // system uptime
};

}  // namespace kestrune
