/*
 * Keeps one scale's state and works out its geometry and colours; update counts a redraw for each
 * real change, and the static functions use their arguments alone.
 */
#include "CorrectionFeature/WhiteBalanceScale.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

void WhiteBalanceScale::update(std::optional<double> position, bool active) {
    // NaN has to go first: it survives the clamp and never equals itself, so each update would
    // count a redraw.
    if (position && !std::isfinite(*position)) position.reset();
    if (position) position = std::clamp(*position, 0.0, 1.0);
    if (position == position_ && active == active_) return;
    position_ = position;
    active_ = active;
    ++redraws_;
}

Rect WhiteBalanceScale::barRect(double width) { return Rect(2, 3, std::max(0.0, width - 4), 4); }

std::optional<Rect> WhiteBalanceScale::markerRect(double width, std::optional<double> position) {
    if (!position) return std::nullopt;
    const Rect bar = barRect(width);
    // Centres the marker, 3 wide, on the value: at width 104 and position 0.5 it starts at 2 + 50
    // - 1.5 = 50.5.
    return Rect(bar.minX() + *position * bar.width() - 1.5, 0.5, 3, 9);
}

std::pair<WhiteBalanceScale::Colour, WhiteBalanceScale::Colour> WhiteBalanceScale::colours(BannerScale::Kind kind,
                                                                                          bool active) {
    const double alpha = active ? 1.0 : 0.3;
    if (kind == BannerScale::Kind::temperature) return {{0.25, 0.53, 0.96, alpha}, {1.0, 0.83, 0.26, alpha}};
    return {{0.28, 0.81, 0.43, alpha}, {0.83, 0.32, 0.88, alpha}};
}

}  // namespace kestrune
