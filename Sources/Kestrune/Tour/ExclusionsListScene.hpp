#pragma once

#include <array>

class QPainter;

namespace kestrune {

// Two rows of setting chips, "Copied" and "Not copied": the copied ones light up in turn; the
// excluded ones light up, then are struck through and fade. 6.4 s, looping.
struct ExclusionsListScene {
    static constexpr double kDuration = 6.4;
    static constexpr std::array<const char*, 4> kCopied{"Exposure", "Contrast", "Temp", "Tint"};
    static constexpr std::array<const char*, 3> kNotCopied{"Crop", "Transform", "Healing"};

    struct Chip {
        double left = 0;  // 0 kept, 1 left out
        double lit = 0;
        bool struck() const { return left > 0.5; }
        double textOpacity() const { return (1 - 0.5 * left) * (0.3 + 0.55 * lit); }
        double fillOpacity() const { return (1 - 0.8 * left) * (0.06 + 0.84 * lit); }
        double shadowOpacity() const { return (1 - left) * 0.12 * lit; }
    };
    struct Frame {
        std::array<Chip, 4> copied;
        std::array<Chip, 3> notCopied;
    };
    static Frame frame(double t);
    static void paint(QPainter& painter, double t);
};

}  // namespace kestrune
