#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kestrune {

// Pointer motion of a white-balance hold as temperature and tint steps. Once per hold the motion
// chooses its axis: horizontal is temperature; vertical is tint, in the cross mode only. The
// first 4 points of travel choose (and are a dead zone); until then nothing moves.
class WhiteBalanceMotion {
public:
    enum class Selection { undecided, temperature, tint };
    static constexpr double kDeadZone = 4;
    static constexpr double kDominance = 1.25;
    static constexpr double kLargestDelta = 2000;

    static std::string toString(Selection selection);
    static std::optional<Selection> fromRawValue(const std::string& text);

    Selection selection() const { return selection_; }

    // The (temperature, tint) step of one event's deltas (points, vertical positive downwards);
    // may fix the axis.
    std::pair<double, double> move(double x, double y, bool cross);
    void discardPendingMovement() { x_ = y_ = 0; }
    void activationKeyReleased(bool locked) {
        if (!locked) release();
    }
    void release() { *this = WhiteBalanceMotion(); }

private:
    Selection selection_ = Selection::undecided;
    double x_ = 0;
    double y_ = 0;
};

}  // namespace kestrune
