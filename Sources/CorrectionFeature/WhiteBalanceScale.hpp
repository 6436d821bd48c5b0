#pragma once

#include "CorrectionFeature/HoldBannerContent.hpp"

#include <optional>

namespace kestrune {

// The temperature or tint scale of the white-balance banner: a bar 4 points high with rounded
// ends, a gradient from cold to warm (temperature) or green to magenta (tint), and a marker at the
// value's position; dimmed while another axis is being moved. Never takes the mouse.
class WhiteBalanceScale {
public:
    struct Colour {
        double red, green, blue, alpha;
        bool operator==(const Colour&) const = default;
    };

    explicit WhiteBalanceScale(BannerScale::Kind kind) : kind_(kind) {}

    BannerScale::Kind kind() const { return kind_; }
    const std::optional<double>& position() const { return position_; }
    bool active() const { return active_; }
    // Redraws asked for so far.
    int redraws() const { return redraws_; }

    // A position that is not finite counts as none; a finite one is clamped into 0…1. A redraw is
    // asked for only when the position or the flag changed.
    void update(std::optional<double> position, bool active);
    // Never a hit: the scale takes no mouse events.
    bool hitTest(Point) const { return false; }

    // The drawing, in the view's coordinates (origin at the bottom left), for a view `width` wide.
    static Rect barRect(double width);
    // The marker for a position, or none.
    static std::optional<Rect> markerRect(double width, std::optional<double> position);
    // The gradient's ends.
    static std::pair<Colour, Colour> colours(BannerScale::Kind kind, bool active);

private:
    BannerScale::Kind kind_;
    std::optional<double> position_;
    bool active_ = false;
    int redraws_ = 0;
};

}  // namespace kestrune
