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
    // When each chip lights up and is left out, in seconds from the start of the pass, as the story
    // tells them (written out rather than summed, so each time is the decimal it reads).
    struct Span {
        double from;
        double to;
    };
    static constexpr std::array<Span, 4> kCopiedLit{{{0.5, 0.8}, {0.75, 1.05}, {1.0, 1.3}, {1.25, 1.55}}};
    static constexpr std::array<Span, 3> kNotCopiedLit{{{1.8, 2.1}, {2.0, 2.3}, {2.2, 2.5}}};
    static constexpr std::array<Span, 3> kNotCopiedLeft{{{2.4, 2.8}, {2.7, 3.1}, {3.0, 3.4}}};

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
