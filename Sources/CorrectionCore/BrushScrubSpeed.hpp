#pragma once

namespace kestrune {

// How far a brush slider moves with the pointer: the sensitivity is the horizontal travel, in
// points, that sweeps the slider's whole range.
struct BrushScrubSpeed {
    static constexpr double defaultSensitivity = 260;
    static constexpr double minimumSensitivity = 80;
    static constexpr double maximumSensitivity = 2000;
    static constexpr double maximumDelta = 2000;

    // A stored sensitivity as used: 260 when not finite, else clamped to 80...2000.
    static double validated(double sensitivity);
    // The change of the slider value for a horizontal pointer delta: 0 for a delta that is not
    // finite or larger than 2000 points either way.
    static double delta(double horizontal, double sensitivity);
};

}  // namespace kestrune
