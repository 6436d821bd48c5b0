/*
 * Decides whether a pending header press ends as a click, clearing the press in either case and
 * giving the command only when every condition holds.
 */
#include "Kestrune/EventMonitor/MaskGroupHeaderGesture.hpp"

#include <cmath>

namespace kestrune {

bool MaskGroupHeaderGesture::beyondSlop(Point pressed, Point location) {
    return std::hypot(location.x - pressed.x, location.y - pressed.y) > kSlop;
}

std::optional<std::string> MaskGroupHeaderGesture::release(Point location, const std::optional<MaskGroupClickContext>& context,
                                                           bool eligible, double now) {
    if (!press) return std::nullopt;
    const Press ended = *press;
    press.reset();
    const double held = now - ended.time;
    // The duration test is negated as a whole so that a NaN time fails it too, as does a clock
    // reading earlier than the press.
    if (!eligible || ended.cancelled || !context || *context != ended.context || !(held >= 0 && held <= kLongestClick) ||
        !ended.bounds.contains(location) || beyondSlop(ended.point, location)) {
        return std::nullopt;
    }
    return ended.context.command();
}

}  // namespace kestrune
