/*
 * Turns uptime into the moment and opacity to draw, where a fixed time wins over a missing length,
 * and that over reduce motion or a finished story.
 */
#include "Kestrune/Tour/LoopingSceneClock.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

bool LoopingSceneClock::needsClock(bool reduceMotion) const {
    return !at_ && !reduceMotion && !finished_ && duration_ > 0;
}

LoopingSceneClock::Frame LoopingSceneClock::frame(double now, bool reduceMotion) {
    if (at_) return {*at_, 1, Form::fixed};
    // A story without length has nothing to play: its first frame stands still.
    if (!(duration_ > 0)) return {0, 1, Form::still};
    // Reduce motion does not set finished_, so switching it off resumes at the time elapsed since
    // the start.
    if (reduceMotion || finished_) return {duration_, 1, Form::still};
    double elapsed = std::max(0.0, now - start_);
    if (loops_) {
        double t = std::fmod(elapsed, duration_);
        // With a duration of 6.4, t = 0.1 gives 0.25 and t = 6.2 gives 0.5.
        double opacity = std::max(0.0, std::min({1.0, t / kFade, (duration_ - t) / kFade}));
        return {t, opacity, Form::running};
    }
    if (elapsed >= duration_) {
        finished_ = true;
        return {duration_, 1, Form::still};
    }
    return {elapsed, 1, Form::running};
}

}  // namespace kestrune
