// The crop companion's session tap.
#include "CorrectionCore/CropActivationPolicy.hpp"
#include "CorrectionCore/ScrubInputPolicy.hpp"
#include "CorrectionFeature/CropCompanionModel.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Platform/Platform.hpp"

#include <cmath>

namespace kestrune {
namespace {

constexpr std::int64_t kTab = 48;
constexpr std::int64_t kCropEscapeKey = 53;
constexpr std::int64_t kFunction = 63;

}  // namespace

// The order of the steps is part of the behavior. Drained clicks and the owned key are dealt with
// before the enabled and foreground checks, so a press that was swallowed also has its release
// swallowed after a switch-off or a change of application.
TapVerdict CropCompanionModel::handle(std::uint32_t type, SessionEvent& event) {
    auto& platform = Platform::current();
    // Keeps the model alive until the handler returns, even if something called from here drops
    // the last other reference.
    auto keepAlive = shared_from_this();
    // 1. The system switched the tap off.
    if (SessionEventType::isTapDisabled(type)) {
        // Events may have been missed while the tap was off, a key release among them, so the mode
        // ends before the tap is switched on again.
        cancel();
        if (tap_) tap_->setEnabled(true);
        return TapVerdict::pass;
    }
    // 2. The application's own events.
    if (event.sourceUserData() == ForegroundCursorHold::relayedEventTag) return TapVerdict::pass;
    // 3. The rest of a drained click.
    if (clickDrain_.consume(type, event.integerField(SessionEventField::buttonNumber))) return TapVerdict::swallow;
    const std::int64_t key = event.integerField(SessionEventField::keyboardKeycode);
    // 4. The release of the owned key.
    if (type == SessionEventType::keyUp && keys_.owns(key)) {
        keys_.release(key);
        if (pendingActivation_) {
            pendingActivation_->release();
        } else {
            hold_.release(platform.clock.now());
            // In toggle mode the hold outlasts the key and nothing is cancelled.
            if (!holding()) cancel();
        }
        writeIntent(true);
        updatePresentation();
        // Completes a switch-off that setEnabled() left waiting for this release.
        if (!enabled) removeTap();
        return TapVerdict::swallow;
    }
    // 5. Repeats and duplicates of the owned key.
    if (type == SessionEventType::keyDown && keys_.owns(key)) return TapVerdict::swallow;
    if (relayedKeys_.followUp(event)) return TapVerdict::swallow;
    // 6. Nothing while off or while Lightroom is not in front.
    if (!enabled || !foreground()) return TapVerdict::pass;
    // 7. Clicks and Tab make older focus samples stale.
    const bool click = type == SessionEventType::leftMouseDown || type == SessionEventType::rightMouseDown;
    if (click || (type == SessionEventType::keyDown && key == kTab)) {
        // A sample from uptime 29.95 is ignored after a click at 30.00, although it is only 50 ms
        // old, because the click may have moved the focus. A crop key pressed before the new
        // sample arrives becomes a pending activation.
        focusNotBefore_ = platform.clock.uptime();
        requestFocus();
    }
    // 8. Key presses.
    if (type == SessionEventType::keyDown) {
        // The crop key together with a shortcut modifier counts as another key, so Lightroom's
        // shortcuts on it keep working.
        const bool anotherKey = key != keys_.binding().keyCode || ScrubInputPolicy::hasShortcutModifier(event.flags());
        if (!anotherKey) return handleKeyDown(event);
        return handleOther(type, event, true);
    }
    return handleOther(type, event, false);
}

// Passes the key on where it should keep its usual meaning and otherwise swallows it, whether or
// not an activation results.
TapVerdict CropCompanionModel::handleKeyDown(SessionEvent& event) {
    auto& platform = Platform::current();
    const double now = platform.clock.now();
    // Only a fresh blocked sample lets the key through as ordinary input. An unknown focus goes on
    // and can end up pending.
    if (focusIs(QuorInputFocus::State::blocked)) return TapVerdict::pass;
    if (event.isAutorepeat()) return TapVerdict::swallow;
    if (toggleKey_ && pendingActivation_) {
        if (!keys_.ownedKey()) {
            // The second press withdraws an activation that has not started yet. Claiming the key
            // makes handle() swallow its release as well.
            keys_.claim(event.keyCode());
            pendingActivation_.reset();
            updatePresentation();
        }
        return TapVerdict::swallow;
    }
    if (toggleKey_ && holding()) {
        if (!keys_.ownedKey()) {
            keys_.claim(event.keyCode());
            cancel();
        }
        return TapVerdict::swallow;
    }
    if (status_ && status_->message == "crop-not-develop") return TapVerdict::pass;
    if (status_ && status_->inputMode == "blocked") {
        noticeMessage_ = "Waiting for Lightroom";
        showNotice(now, 1.5);
        updatePresentation();
        return TapVerdict::swallow;
    }
    // Falls back on the last eligible record so that a short gap in the status does not lose the
    // press. That record only prepares the activation; admit() below needs a current one.
    const auto& source = status_ && status_->inputEligible() ? status_ : lastSourceStatus_;
    auto front = frontmost();
    if (!source || !front) return TapVerdict::swallow;
    auto activation = CropPendingActivation::make(*source, front->processIdentifier(), now, toggleKey_);
    if (!activation) return TapVerdict::swallow;
    if (!keys_.ownedKey() && keys_.claim(event.keyCode())) {
        const bool allowed = focusIs(QuorInputFocus::State::allowed);
        const bool eligible = status_ && status_->inputEligible();
        log_.notice("crop key down admit=%{bool,public}d focus=%{public}s eligible=%{bool,public}d mode=%{public}s",
                    {allowed && eligible, focusText(), eligible, status_ ? status_->inputMode : std::string("-")});
        if (allowed && eligible) {
            admit(*status_, toggleKey_);
        } else {
            // The poll takes it from here and either begins or cancels it.
            pendingActivation_ = activation;
        }
    }
    return TapVerdict::swallow;
}

TapVerdict CropCompanionModel::handleOther(std::uint32_t type, SessionEvent& event, bool anotherKey) {
    auto& platform = Platform::current();
    // Plain mouse movement is the one event here that leaves a waiting activation in place.
    if (type != SessionEventType::mouseMoved) pendingActivation_.reset();
    if (!holding()) return TapVerdict::pass;
    const std::int64_t key = event.integerField(SessionEventField::keyboardKeycode);
    if (anotherKey) {
        if (key == kCropEscapeKey) {
            // Relaying depends on ownsCursorHold_, and cancel() releases the pointer, so the key
            // must be relayed first.
            const TapVerdict verdict = relayed(event);
            cancel();
            return verdict;
        }
        if (ScrubInputPolicy::isNavigation(key, event.flags())) {
            const TapVerdict verdict = relayed(event);
            // The mode stays on, and so does the pointer's pin (see the photo change in the poll).
            finishSession();
            free_ = false;
            hold_.navigate(status_ ? std::optional<std::string>(status_->owner) : std::nullopt, platform.clock.now(), false);
            // Readiness samples taken before the key press describe the photo being left.
            nativeNotBefore_ = platform.clock.uptime();
            writeIntent(true);
            return verdict;
        }
    }
    if (type == SessionEventType::keyUp && ScrubInputPolicy::isNavigation(key, event.flags())) return relayed(event);
    // In free crop the remaining events belong to Lightroom, so further clicks and drags don't end
    // the mode.
    if (free_) return TapVerdict::pass;
    if (type == SessionEventType::flagsChanged && key == kFunction && !ScrubInputPolicy::hasShortcutModifier(event.flags())) {
        return TapVerdict::pass;
    }
    if (type == SessionEventType::mouseMoved) return handleMotion(event);
    if (type == SessionEventType::leftMouseDown) {
        const bool frameTakesIt = CropActivationPolicy::nativeDragReady(status_, toolLease_, platform.clock.now());
        finishSession();
        free_ = true;
        writeIntent(true);
        updatePresentation();
        if (frameTakesIt) return TapVerdict::pass;
        // The press was swallowed, so the rest of the click must be too. Otherwise Lightroom would
        // get a release without a press.
        clickDrain_.claim(SessionEventType::leftMouseDown, 0);
        return TapVerdict::swallow;
    }
    if (SessionEventType::isKey(type)) {
        const TapVerdict verdict = relayed(event);
        cancel();
        return verdict;
    }
    // Reached by right and other buttons, scrolling and the like: the mode ends and the event
    // still takes effect.
    cancel();
    return TapVerdict::pass;
}

TapVerdict CropCompanionModel::handleMotion(SessionEvent& event) {
    auto& platform = Platform::current();
    // Motion counts only while the plug-in reports this session active and both samples are fresh.
    // Anything else is dropped and not saved up, so the angle does not jump when the session
    // becomes active. The poll sends the new total.
    if (focusIs(QuorInputFocus::State::allowed) && nativeReady() && status_ && status_->session == session_ &&
        status_->phase == "active" && !session_.empty()) {
        totals_[0] += motion_.move(event.doubleField(SessionEventField::deltaX), event.doubleField(SessionEventField::deltaY),
                                   platform.clock.uptime(), unitsPerDegree)
                          .angle;
        ++movesApplied_;
    } else {
        ++movesDropped_;
    }
    const Point location = event.location();
    if (!pointer_.anchor() || !pointer_.bounds() || !std::isfinite(location.x) || !std::isfinite(location.y)) {
        return TapVerdict::pass;
    }
    // While the cursor hold is in effect, no warp is needed.
    if (ownsCursorHold_ && ForegroundCursorHold::shared().isHolding()) return TapVerdict::swallow;
    const Point anchor = *pointer_.anchor();
    // Without the cursor hold the pointer is put back by hand. If that fails the pin can't be
    // kept, so the mode ends.
    if (location != anchor && !platform.eventTaps.warpPointer(anchor)) {
        cancel();
        return TapVerdict::swallow;
    }
    // The receiver sees a pointer resting at the anchor. The deltas are cleared only now because
    // the angle was computed from them above.
    event.setLocation(anchor);
    event.setIntegerField(SessionEventField::deltaX, 0);
    event.setIntegerField(SessionEventField::deltaY, 0);
    return TapVerdict::pass;
}

// Relaying is tried only while this model owns the cursor hold. If it is not relayed, the original
// event passes, so the key is not lost.
TapVerdict CropCompanionModel::relayed(const SessionEvent& event) {
    return ownsCursorHold_ && relayedKeys_.relay(event) ? TapVerdict::swallow : TapVerdict::pass;
}

}  // namespace kestrune
