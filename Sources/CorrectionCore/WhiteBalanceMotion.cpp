/*
 * Adds up pointer deltas until one axis wins, then turns each further delta into a step on that
 * axis alone. The choice and the two sums live in the object, so they last from event to event
 * until release replaces it with a fresh one.
 */
#include "CorrectionCore/WhiteBalanceMotion.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

std::string WhiteBalanceMotion::toString(Selection selection) {
    switch (selection) {
        case Selection::temperature:
            return "temperature";
        case Selection::tint:
            return "tint";
        case Selection::undecided:
            break;
    }
    return "undecided";
}

std::optional<WhiteBalanceMotion::Selection> WhiteBalanceMotion::fromRawValue(const std::string& text) {
    if (text == "undecided") return Selection::undecided;
    if (text == "temperature") return Selection::temperature;
    if (text == "tint") return Selection::tint;
    return std::nullopt;
}

std::pair<double, double> WhiteBalanceMotion::move(double x, double y, bool cross) {
    // Rejected before the sums are touched: a single NaN added to x_ or y_ would stay there and
    // block the choice.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kLargestDelta || std::fabs(y) > kLargestDelta) {
        return {0, 0};
    }
    if (selection_ == Selection::temperature) return {x, 0};
    if (selection_ == Selection::tint) return cross ? std::pair<double, double>{0, -y} : std::pair<double, double>{0, 0};
    x_ += x;
    y_ += y;
    const double ax = std::fabs(x_), ay = std::fabs(y_);
    bool chooseTemperature = false;
    if (!cross) {
        if (ax < kDeadZone) return {0, 0};
        chooseTemperature = true;
    } else {
        const double m = std::max(ax, ay), n = std::min(ax, ay);
        // A near diagonal stays undecided: 10 against 9 fails, as 10 < 11.25, while 12 against 9
        // passes.
        if (m < kDeadZone || m < kDominance * n) return {0, 0};
        chooseTemperature = ax >= ay;
    }
    std::pair<double, double> step;
    if (chooseTemperature) {
        selection_ = Selection::temperature;
        // The dead zone comes off the sum, so motion starts gently: 6 gives 2, and -6 gives -2.
        step = {x_ >= 0 ? x_ - kDeadZone : x_ + kDeadZone, 0};
    } else {
        selection_ = Selection::tint;
        step = {0, -(y_ >= 0 ? y_ - kDeadZone : y_ + kDeadZone)};
    }
    x_ = y_ = 0;
    return step;
}

}  // namespace kestrune
