/*
 * Times a pause from the first call whose conditions all hold, and forgets the start as soon as
 * one fails.
 */
#include "CorrectionCore/CropReadinessGrace.hpp"

#include <cmath>

namespace kestrune {

bool CropReadinessGrace::mayPause(const std::optional<ScrubStatus>& status, const std::string& session,
                                  const std::string& owner, const std::string& generation, bool focusBlocked,
                                  double now) {
    if (std::isfinite(now) && !focusBlocked && !session.empty() && status && status->inputMode == "eligible" &&
        status->phase == "active" && status->session == session && status->owner == owner &&
        status->generation == generation) {
        if (!beganAt_) beganAt_ = now;
        // With a start at 5.0, 5.3 may pause and 5.4 may not. The start is kept after expiry, so
        // repeated calls cannot renew the grace.
        return *beganAt_ <= now && now - *beganAt_ <= kGrace;
    }
    beganAt_.reset();
    return false;
}

}  // namespace kestrune
