#pragma once

namespace kestrune {

// Pointer motion of a crop hold as a change of the straighten angle: vertical motion only,
// `unitsPerDegree` points per degree (down is positive). Events with a coordinate out of range
// (more than 2000 points or not finite), a time that is not finite or units outside 5…31.25
// change nothing.
struct CropMotion {
    struct Change {
        double angle = 0;
        double scale = 0;
        double x = 0;
        double y = 0;
    };
    static constexpr double kMinimumUnitsPerDegree = 5;
    static constexpr double kMaximumUnitsPerDegree = 31.25;
    static constexpr double kLargestDelta = 2000;

    void reset() {}
    Change move(double x, double y, double time, double unitsPerDegree) const;
};

}  // namespace kestrune
