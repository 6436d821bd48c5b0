/*
 * Decides on crop key presses and on what a status record permits, keeping no state of its own;
 * only press changes anything, through the hold passed in.
 */
#include "CorrectionCore/CropActivationPolicy.hpp"

#include "Platform/Unicode.hpp"

namespace kestrune {

bool CropActivationPolicy::press(ScrubHoldIntent& hold, const std::optional<ScrubStatus>& context, double now,
                                 bool toggle) {
    if (!toggle) return hold.press(context, now, false);
    // Locks only when the hold is neither pressed nor locked; in either of those states the press
    // cancels it instead.
    if (!hold.physicalActive() && !hold.locked()) return hold.toggleLock(context);
    hold.cancel();
    return true;
}

bool CropActivationPolicy::awaitingAcknowledgement(const ScrubStatus& status, const std::string& session,
                                                   double startedAt, double now) {
    if (!(startedAt <= now && now - startedAt < kAcknowledgementWindow)) return false;
    if (status.inputMode != "eligible") return false;
    // An active record that already carries this session is the acknowledgement itself, so there
    // is nothing left to await.
    return status.phase == "ready" || (status.phase == "active" && status.session != session);
}

bool CropActivationPolicy::nativeDragReady(const std::optional<ScrubStatus>& status,
                                           const std::optional<CropToolLease>& lease, double now) {
    if (!status || !lease) return false;
    if (status->inputMode != "eligible" || (status->phase != "ready" && status->phase != "active")) return false;
    if (status->generation != lease->generation() || status->catalogScope != lease->catalog() ||
        status->owner != lease->owner()) {
        return false;
    }
    const double age = now - status->timestamp;
    // Allows a timestamp up to 0.1 s ahead of now; a NaN age is refused.
    if (!(age >= -0.1 && age <= 0.2)) return false;
    auto parts = Unicode::split(status->message, '|');
    // The middle part may be anything, but there must be exactly three.
    return parts.size() == 3 && parts[0] == "crop" && parts[2] == "crop";
}

}  // namespace kestrune
