#pragma once

#include <optional>

namespace kestrune {

// What the highlight panel draws: a soft white rounded rectangle (corner radius 3.5), which a
// Shift-click on the highlighted label flashes once (0.24 s: to white at 0.34 over the first
// fifth, back over the rest, easing out). Pure model; the panel's widget draws it.
class ParameterHighlightView {
public:
    static constexpr double kRestingAlpha = 0.13;
    static constexpr double kFlashAlpha = 0.34;
    static constexpr double kFlashDuration = 0.24;
    static constexpr double kCornerRadius = 3.5;

    // The flash, from `now` (system uptime); with reduce motion only an earlier flash is removed.
    void acknowledgeClick(bool reduceMotion, double now);
    void removeFlash() { flashStartedAt_.reset(); }
    bool isFlashing(double now) const;
    // The white's alpha at `now`.
    double backgroundAlpha(double now) const;

private:
    std::optional<double> flashStartedAt_;
};

}  // namespace kestrune
