/*
 * Tracks whether a correction is held by its key or by a lock. press ties a new hold to the
 * generation and catalog of the given record, and observe cancels it when a later record differs.
 * release measures the press and may leave a tap time, which the next press compares with its own
 * time to flip the lock. mayBegin combines the hold, the record and any navigation limits.
 */
#include "CorrectionCore/ScrubHoldIntent.hpp"

#include <cmath>

namespace kestrune {

bool ScrubHoldIntent::press(const std::optional<ScrubStatus>& context, double now, bool allowDoubleTap) {
    if (!std::isfinite(now) || keyIsDown_) return false;
    // A press during a lock keeps the run and catalog already bound, so it needs no context.
    if (!held()) {
        if (!context || context->catalogScope == "-") return false;
        // A tap made in another run or catalog must not pair with this press.
        if (context->generation != generation_ || context->catalogScope != catalog_) lastTapUp_.reset();
        generation_ = context->generation;
        catalog_ = context->catalogScope;
    }
    keyIsDown_ = true;
    physicalActive_ = true;
    pressedAt_ = now;
    suppressTap_ = !allowDoubleTap;
    if (!allowDoubleTap) {
        lastTapUp_.reset();
    } else if (lastTapUp_ && now >= *lastTapUp_ && now - *lastTapUp_ <= doubleTapGap_) {
        // With a tap released at 5.0, a press at 5.3 flips the lock and one at 5.5 does not.
        const bool wasLocked = locked_;
        locked_ = !locked_;
        lastTapUp_.reset();
        // Keeps this press's release from counting as a tap, so a quick third press does not flip
        // the lock again.
        suppressTap_ = true;
        // Unlocking ends the hold at once, although the key is still down.
        if (wasLocked) physicalActive_ = false;
    }
    earliestStatus_ = -std::numeric_limits<double>::infinity();
    changedFromOwner_.reset();
    return true;
}

void ScrubHoldIntent::release(double now) {
    if (!keyIsDown_) return;
    const bool tap = std::isfinite(now) && now >= pressedAt_ && now - pressedAt_ <= maximumTapDuration_;
    keyIsDown_ = false;
    physicalActive_ = false;
    if (tap && !suppressTap_) {
        lastTapUp_ = now;
    } else {
        lastTapUp_.reset();
    }
    suppressTap_ = false;
}

bool ScrubHoldIntent::observe(const std::optional<ScrubStatus>& status) {
    if (!held()) return false;
    if (!status) return true;
    if (status->generation != generation_ || status->catalogScope != catalog_ || status->phase == "error") {
        cancel();
        return false;
    }
    return true;
}

void ScrubHoldIntent::navigate(const std::optional<std::string>& from, double now, bool requireNewOwner) {
    if (!held()) return;
    // A navigation at 8.0 makes records stamped before 8.12 unusable for a new gesture.
    earliestStatus_ = now + kNavigationSettle;
    changedFromOwner_ = requireNewOwner ? from : std::nullopt;
    lastTapUp_.reset();
}

bool ScrubHoldIntent::mayBegin(const std::optional<ScrubStatus>& status, double now, bool nativeReady,
                               bool inputSettled) const {
    if (!nativeReady || !inputSettled || !held() || !status) return false;
    if (status->generation != generation_ || status->catalogScope != catalog_) return false;
    if (status->inputMode != "eligible" || status->phase != "ready" || status->session != "-" || status->owner == "-") {
        return false;
    }
    if (!ScrubStatus::isFresh(status->timestamp, now) || status->timestamp < earliestStatus_) return false;
    if (changedFromOwner_ && status->owner == *changedFromOwner_) return false;
    return true;
}

bool ScrubHoldIntent::toggleLock(const std::optional<ScrubStatus>& context) {
    if (locked_) {
        // Also clears the key-down state, so the later release of a key still pressed is ignored.
        cancel();
        return true;
    }
    if (!context || context->catalogScope == "-") return false;
    generation_ = context->generation;
    catalog_ = context->catalogScope;
    locked_ = true;
    physicalActive_ = false;
    earliestStatus_ = -std::numeric_limits<double>::infinity();
    changedFromOwner_.reset();
    lastTapUp_.reset();
    return true;
}

}  // namespace kestrune
