#pragma once

#include "Platform/Graphics.hpp"

#include <array>

namespace kestrune {

// The colours of the white-balance slider tracks, leading end first: temperature from blue to
// yellow, tint from green to magenta.
struct LRColors {
    static const std::array<Color, 2>& temp() {
        static const std::array<Color, 2> colours{Color{0.25, 0.5, 0.95, 1}, Color{0.96, 0.84, 0.3, 1}};
        return colours;
    }
    static const std::array<Color, 2>& tint() {
        static const std::array<Color, 2> colours{Color{0.3, 0.75, 0.4, 1}, Color{0.85, 0.4, 0.82, 1}};
        return colours;
    }
};

}  // namespace kestrune
