// The event handling of the exposure and white-balance companion's session tap.
#include "CorrectionCore/ScrubDoubleTapPreference.hpp"
#include "CorrectionCore/ScrubInputPolicy.hpp"
#include "CorrectionFeature/CompanionModel.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

#include <cmath>

namespace kestrune {
namespace {

// Compared with the event's key code in step 7, so Escape is swallowed only while a hold runs;
// with nothing held it passes on.
constexpr std::int64_t kEscape = 53;
// Shift, Control, Option, Command and Fn keep the activation key from acting.
constexpr std::uint64_t kKeyModifiers = 0x9E0000;
// A horizontal delta of exactly 2000 either way still counts; a larger or non-finite one adds
// nothing to the correction, though its event is still pinned.
constexpr double kLargestDelta = 2000;

using Action = ScrubInputPolicy::DuringModeAction;

}  // namespace

// The order of the steps matters. Releases of owned keys and the rest of a drained click are
// settled before the check for being enabled and in front, so they are still swallowed after the
// correction goes off or Lightroom leaves the front.
TapVerdict CompanionModel::handle(std::uint32_t type, SessionEvent& event) {
    auto& platform = Platform::current();
    auto keepAlive = shared_from_this();

    // 1. The system switched the tap off.
    if (SessionEventType::isTapDisabled(type)) {
        log_.error("tap interrupted timeout=%{bool}d", {type == SessionEventType::tapDisabledByTimeout});
        cancelMode("tap-interrupted");
        // The mode was cancelled just above, so a tap that is switched back on starts with no hold
        // running on input it may have missed.
        if (tap_ && platform.accessibility.isProcessTrusted()) {
            tap_->setEnabled(true);
            return TapVerdict::pass;
        }
        cancelMode("tap-disabled");
        enabled = false;
        writeClient(false);
        // Without this the line would keep saying "ready" or "active" for a correction that is off.
        setMessage("tap");
        return TapVerdict::pass;
    }
    // 2. The application's own events.
    if (event.sourceUserData() == ForegroundCursorHold::relayedEventTag) return TapVerdict::pass;
    // 3. The rest of a click that ended a hold.
    if (clickDrain_.consume(type, event.integerField(SessionEventField::buttonNumber))) return TapVerdict::swallow;
    const std::int64_t key = event.integerField(SessionEventField::keyboardKeycode);
    // 4. Repeats of the held activation key.
    if (type == SessionEventType::keyDown && keys_.owns(key)) return TapVerdict::swallow;
    // 5. The activation key's release.
    if (type == SessionEventType::keyUp && keys_.owns(key)) {
        log_.info("W release hid=%{bool}d locked=%{bool}d active=%{bool}d",
                  {keyPhysicallyDown(), hold_.locked(), gesture_.phase() == ScrubGesture::Phase::active});
        keys_.release(key);
        hold_.release(platform.clock.now());
        hardwareLostAt_.reset();
        // Read after the release was reported to the hold: a locked hold outlives its key, so its
        // segment and white-balance motion go on.
        if (!hold_.locked()) {
            finishSegment(false);
            wbMotion_.release();
        }
        writeAxisLease();
        syncPresentation();
        if (!enabled) {
            std::weak_ptr<CompanionModel> weak = weak_from_this();
            // While the key was owned the tap had to stay to catch this release. Its removal waits
            // for the main loop because this code still runs inside the tap's own callback, and
            // the conditions are checked again since a new press or switching on may come first.
            platform.mainLoop.async([weak] {
                auto self = weak.lock();
                if (self && !self->enabled && !self->keys_.ownedKey()) self->removeTap();
            });
        }
        return TapVerdict::swallow;
    }
    if (relayedKeys_.followUp(event)) return TapVerdict::swallow;
    // 6. Nothing to do while off or while Lightroom is not in front.
    if (!enabled || !lightroomFrontmost()) return TapVerdict::pass;
    // 7. Escape ends a held mode.
    if (type == SessionEventType::keyDown && key == kEscape && hold_.held()) {
        cancelMode("escape");
        return TapVerdict::swallow;
    }
    // 8. The activation key.
    if (type == SessionEventType::keyDown && key == keys_.binding().keyCode && (event.flags() & kKeyModifiers) == 0) {
        return handleActivationKeyDown(event);
    }
    // 9. Everything else passes while nothing is held.
    if (!hold_.held()) return TapVerdict::pass;
    // 10. During a hold.
    switch (ScrubInputPolicy::duringMode(type, key, event.flags())) {
        case Action::motion:
            if (type == SessionEventType::mouseMoved) return handleMotion(event);
            return TapVerdict::pass;
        case Action::navigation:
            // The hold itself survives a navigation key, unlike in the exit case below, where the
            // key must be relayed before the hold is cancelled.
            waitForNavigation(false);
            return relayed(event);
        case Action::pass:
            return relayed(event);
        case Action::exitAndPass: {
            // A key that ends the hold reaches Lightroom through the hold while it still runs:
            // once the hold is released the application may still be the active one.
            const TapVerdict verdict = relayed(event);
            cancelMode("input-exit");
            return verdict;
        }
        case Action::exitAndConsumeClick:
            cancelMode("click-exit");
            // The hold is over by now, so without this claim the button's release would pass at
            // step 9 and Lightroom would see half a click.
            clickDrain_.claim(type, event.integerField(SessionEventField::buttonNumber));
            return TapVerdict::swallow;
    }
    return TapVerdict::pass;
}

// Starts or changes a hold from a press of the activation key. Blocked focus or an incompatible
// record lets the key through before it is claimed, so it stays an ordinary key there.
TapVerdict CompanionModel::handleActivationKeyDown(const SessionEvent& event) {
    auto& platform = Platform::current();
    if (focusIs(QuorInputFocus::State::blocked)) return TapVerdict::pass;
    if (ScrubInputPolicy::incompatibleContext(currentStatus_)) return TapVerdict::pass;
    // Repeats of an owned key end at step 4. This catches repeats of a press that was never
    // claimed, which must not start a hold, and a press while another key is still owned.
    if (event.isAutorepeat() || keys_.ownedKey()) return TapVerdict::swallow;
    // Claimed before the hold decides, so the release is recognised at step 5 even if this press
    // is not admitted.
    keys_.claim(event.keyCode());
    announceBegin();
    // Only a press that starts from no hold does this; a press during a locked hold leaves the
    // motion alone.
    if (!hold_.held()) wbMotion_.release();
    const char* preference = whiteBalance_ ? ScrubDoubleTapPreference::whiteBalanceKey : ScrubDoubleTapPreference::exposureKey;
    const bool doubleTap = UserDefaults::standard().boolean(preference);
    // The last known context stands in when there is no current record, but the observation that
    // follows gets the current one, even if empty.
    hold_.press(currentStatus_ ? currentStatus_ : lastContext_, platform.clock.now(), doubleTap);
    hold_.observe(currentStatus_);
    log_.info("W press admitted=%{bool}d locked=%{bool}d", {hold_.held(), hold_.locked()});
    // A press can also leave nothing held; the segment then ends as cancelled, whereas a key
    // release ends it as not cancelled.
    if (!hold_.held()) finishSegment(true);
    syncPresentation();
    beginIfReady();
    return TapVerdict::swallow;
}

// Turns pointer movement into correction while the pointer stays at its pinned position. With no
// pinned position the event passes untouched.
TapVerdict CompanionModel::handleMotion(SessionEvent& event) {
    auto& platform = Platform::current();
    auto pinned = pointer_.position(event.location());
    if (!pinned) return TapVerdict::pass;
    const double dx = event.doubleField(SessionEventField::deltaX);
    const bool usable = std::isfinite(dx) && std::fabs(dx) <= kLargestDelta;
    const bool ready = inputReady();
    if (!ready) {
        gesture_.pauseMotion();
        // Only the first loss is timed, so further movement does not restart the tolerated period.
        if (!readinessLostAt_) readinessLostAt_ = platform.clock.uptime();
    }
    // Evaluated after the pause above, so movement that arrives while input is not ready is not
    // counted.
    const bool running = gesture_.phase() == ScrubGesture::Phase::active && !gesture_.motionPaused();
    if (!whiteBalance_) {
        if (running && usable) gesture_.move(dx, unitsPerEV_);
    } else if (usable && ready && (gesture_.phase() == ScrubGesture::Phase::idle || running)) {
        const double dy = event.doubleField(SessionEventField::deltaY);
        const auto before = wbMotion_.selection();
        const auto [temperature, tint] = wbMotion_.move(dx, dy, crossMode_);
        // The movement that changes the axis selection is not added to the totals. The lease is
        // written before the begin is tried; later movement on the same selection counts once the
        // session runs.
        if (wbMotion_.selection() != before) {
            log_.info("WB axis selected=%{public}s", {WhiteBalanceMotion::toString(wbMotion_.selection())});
            writeAxisLease();
            syncPresentation();
            beginIfReady();
        } else if (running) {
            gesture_.move(temperature, unitsPerEV_);
            // Tint has its own total beside the gesture's: at 200 units per EV, a tint movement of
            // 50 adds 0.25.
            tintTotal_ += tint / unitsPerEV_;
        }
    }
    // 12. Pinning.
    if (ownsCursorHold_ && ForegroundCursorHold::shared().isHolding()) return TapVerdict::swallow;
    // Without a cursor hold the pointer is warped back only if it has left the pinned position. If
    // the warp fails it cannot be kept there, so the mode ends.
    if (event.location() != *pinned && !platform.eventTaps.warpPointer(*pinned)) {
        cancelMode("cursor");
        return TapVerdict::swallow;
    }
    // The event goes on as a movement of zero at the pinned position; its deltas were read
    // earlier, so clearing them loses nothing.
    event.setLocation(*pinned);
    event.setDoubleField(SessionEventField::deltaX, 0);
    event.setDoubleField(SessionEventField::deltaY, 0);
    return TapVerdict::pass;
}

TapVerdict CompanionModel::relayed(const SessionEvent& event) {
    // Without the cursor hold nothing is relayed and the event passes; once relayed, the original
    // is swallowed so the key does not arrive twice.
    return ownsCursorHold_ && relayedKeys_.relay(event) ? TapVerdict::swallow : TapVerdict::pass;
}

}  // namespace kestrune
