/*
 * Computes the highlight's opacity from the time since a click, keeping only the flash's start
 * time.
 */
#include "Kestrune/EventMonitor/ParameterHighlightView.hpp"

namespace kestrune {
namespace {

constexpr double kPeakTime = 0.2;  // of the duration

double easeOut(double x) { return 1 - (1 - x) * (1 - x); }

}  // namespace

void ParameterHighlightView::acknowledgeClick(bool reduceMotion, double now) {
    if (reduceMotion) {
        removeFlash();
        return;
    }
    flashStartedAt_ = now;
}

bool ParameterHighlightView::isFlashing(double now) const {
    // A time before the start counts as not flashing, so the progress below stays within 0 to 1.
    return flashStartedAt_ && now >= *flashStartedAt_ && now - *flashStartedAt_ < kFlashDuration;
}

double ParameterHighlightView::backgroundAlpha(double now) const {
    if (!isFlashing(now)) return kRestingAlpha;
    const double progress = (now - *flashStartedAt_) / kFlashDuration;
    // At 0.024 s progress is 0.1, half of the rise; easing gives 0.75 and an alpha of 0.13 + 0.21
    // × 0.75 = 0.2875.
    if (progress < kPeakTime) return kRestingAlpha + (kFlashAlpha - kRestingAlpha) * easeOut(progress / kPeakTime);
    return kFlashAlpha + (kRestingAlpha - kFlashAlpha) * easeOut((progress - kPeakTime) / (1 - kPeakTime));
}

}  // namespace kestrune
