// Command Auto Sync: holding Command switches Lightroom's Auto Sync on for the hold, a double tap
// flips it for good; and the Auto Sync steps of the relative loop's tick.
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;

constexpr const char* kSelectMultiple = "Select multiple photos";
constexpr const char* kOpenDevelop = "Open the Develop module";
constexpr const char* kAlreadyEnabled = "Auto Sync is already enabled";
constexpr const char* kAutoSyncOn = "Auto Sync: on";
constexpr const char* kPermanentOn = "Persistent Auto Sync: on";
constexpr const char* kPermanentOff = "Persistent Auto Sync: off";
constexpr const char* kCheckSwitch = "Check the Auto Sync switch in Lightroom";
constexpr const char* kOpenDevelopAndSelect = "Open Develop and select multiple photos";
constexpr const char* kCouldNotToggle = "Could not toggle Auto Sync";

bool doubleTapEnabled() { return KestruneDefaultSettings::commandDoubleTapEnabled(UserDefaults::standard()); }

}  // namespace

void ShiftClickSyncMonitor::hideRelativePanel() {
    if (relativePanel) relativePanel->orderOut();
}

void ShiftClickSyncMonitor::setWidgetStatus(const std::string& text) {
    if (service_) service_->status = text;
}

void ShiftClickSyncMonitor::postNativeAutoSyncChanged(bool active) {
    Notification notification{TrackedEditsService::kNativeAutoSyncChanged, nullptr, {}};
    notification.userInfo[TrackedEditsService::kAutoSyncActiveKey] = active;
    // During a hold the notification also carries the state from before it, so a receiver can tell
    // a temporary state from a lasting one. Without a recorded state the key is absent.
    if (commandOriginalAutoSync) notification.userInfo[TrackedEditsService::kTemporaryOriginalKey] = *commandOriginalAutoSync;
    Platform::current().notifications.post(notification);
}

// Ends a press that the switch did not show in time. commandPendingAutoSync must be set, as it is
// dereferenced at once. Its target tells the two cases apart: with a recorded state of off, a
// target of off was the way back and a target of on was the start of the hold.
void ShiftClickSyncMonitor::pressNotConfirmed() {
    const bool wanted = *commandPendingAutoSync;
    commandPendingAutoSync.reset();
    commandTimingLog.info("unconfirmed target=%{bool,public}d", {wanted});
    if (commandOriginalAutoSync && wanted == *commandOriginalAutoSync) {
        // A press that should have put the switch back.
        commandOriginalAutoSync.reset();
        commandRestoring = false;
        setWidgetStatus(kCouldNotRestore);
        return;
    }
    // A press for on: failed, as if the press itself had failed.
    commandOriginalAutoSync.reset();
    commandRestoring = false;
    // Keeps this hold from pressing again on the next tick; releasing Command clears it.
    commandSuppressed = true;
    commandMessage = kCouldNotEnable;
    setWidgetStatus(kCouldNotEnable);
    if (UserDefaults::standard().boolean(kShowAutoSyncHintKey)) showRelativeMessage(commandMessage, false, true);
}

// Runs one tick of the Command hold. commandOriginalAutoSync is the state to return to, and
// commandPendingAutoSync is the target of a press not yet seen in the switch. Step 6 either waits
// for that press or clears it, so no second press starts while one is outstanding. True means that
// the hold claims the tick.
bool ShiftClickSyncMonitor::updateCommandAutoSync(std::optional<std::uint64_t> flagsOverride) {
    auto& platform = Platform::current();
    const double now = platform.clock.uptime();

    // 1 and 2. The flags, and the idle throttle.
    const bool heldNow = held(ModifierRole::autoSync, flagsOverride.value_or(platform.windowServer.modifierFlags()));
    // Idle means that nothing is held and nothing is owed: a recorded state or an outstanding
    // press has to be followed up even after Command is released.
    if (!heldNow && !commandOriginalAutoSync && !commandPendingAutoSync) {
        commandHeldSince.reset();
        commandSuppressed = false;
        if (now - idleAutoSyncReadAt < kIdleReadInterval * (1 - PacedTimer::kEarlyShare)) return false;
        idleAutoSyncReadAt = now;
    }

    // 3 and 4. The hold's start, one read of the switch, the notice.
    const bool front = lightroomFrontmost();
    if (heldNow && front && !commandHeldSince) {
        commandHeldSince = now;
        commandMessage.clear();
    }
    std::optional<NativeAutoSyncControl> control;
    // Away from the front the switch is not read here, and the notification reports it as
    // inactive.
    if (front) control = nativeAutoSync.read();
    postNativeAutoSyncChanged(front && control && control->enabled);

    // 5. What is held now.
    const std::uint64_t current = platform.windowServer.modifierFlags();
    const bool holding = front && held(ModifierRole::autoSync, current);
    const bool controlHeld = held(ModifierRole::relative, current);
    if (holding && commandOriginalAutoSync) {
        // A suppressed hold goes on putting the state back whatever Control does. Otherwise
        // commandRestoring follows Control: it is set while Control is down as well and cleared
        // when Control goes up.
        if (commandSuppressed) {
            commandRestoring = true;
            hideRelativePanel();
        } else {
            commandRestoring = controlHeld;
            if (controlHeld) hideRelativePanel();
        }
    } else if (!holding) {
        // Releasing Command and leaving Lightroom end the hold alike. The marks that belong to one
        // hold are cleared, while the recorded state stays until step 10 has put it back.
        commandHeldSince.reset();
        commandSuppressed = false;
        commandOnRequestedForCurrentHold = false;
        if (commandOriginalAutoSync) {
            commandRestoring = true;
            hideRelativePanel();
        }
    }

    // 6. A press on its way.
    if (commandPendingAutoSync) {
        if (!front) {
            hideRelativePanel();
            // The earlier read was skipped away from the front, but a press already made still
            // needs its confirmation.
            control = nativeAutoSync.read();
        }
        if (!control || control->enabled != *commandPendingAutoSync) {
            // Until the limit, a differing or unreadable switch only means that the press has not
            // shown yet. Claiming the tick keeps a further press from being made on top of it.
            if (now - commandToggleAt < kPressConfirmationLimit) return true;
            pressNotConfirmed();
        } else {
            commandTimingLog.info("confirmed target=%{bool,public}d ms=%{public}f",
                             {*commandPendingAutoSync, (now - commandToggleAt) * 1000});
            commandPendingAutoSync.reset();
        }
    }

    // 7. Whether the hold takes charge.
    const bool givesWay = !holding || commandSuppressed || controlHeld || commandRestoring ||
                          (autoSyncLease && autoSyncLease->lease().isHeld()) || relativeParameter.has_value() ||
                          relativeState == "applying";
    if (!givesWay) {
        // 8. A short press is no hold.
        if (!commandHeldSince) commandHeldSince = now;
        // A press shorter than the delay leaves the switch untouched, which keeps quick taps free
        // for the double tap.
        if (now - *commandHeldSince < kCommandHoldDelay) return false;

        // 9. Take charge.
        auto pressOn = [&] {
            commandToggleAt = now;
            if (!nativeAutoSync.press(control->item, true)) return false;
            commandOnRequestedForCurrentHold = true;
            commandPendingAutoSync = true;
            return true;
        };
        const bool usable = control && axElementEnabled(control->item);
        // The earlier hold's record is kept rather than taken anew: the switch may still be on
        // from that hold, and recording on as the original would leave it on for good. A switch
        // that is still on needs no press.
        if (commandOriginalAutoSync == std::optional<bool>(false) && !commandOnRequestedForCurrentHold) {
            // A new hold while an earlier one is being put back.
            if (usable && !control->enabled && !pressOn()) {
                commandSuppressed = true;
                setWidgetStatus(kCouldNotEnable);
            }
        } else if (!commandOriginalAutoSync) {
            auto count = selectionCount();
            // A selection that cannot be counted is treated like one that is too small.
            if (!count || *count < 2) {
                commandMessage = kSelectMultiple;
            } else if (!usable) {
                commandMessage = kOpenDevelop;
            } else {
                // A switch that is already on is recorded too. When the hold ends, the two states
                // agree and nothing is pressed.
                commandOriginalAutoSync = control->enabled;
                if (control->enabled) {
                    commandMessage = kAlreadyEnabled;
                } else {
                    commandMessage = kAutoSyncOn;
                    if (!pressOn()) {
                        // The press was not accepted, so there is nothing to put back. Suppressing
                        // the hold stops it from trying again each tick until Command is released.
                        commandOriginalAutoSync.reset();
                        commandSuppressed = true;
                        commandMessage = kCouldNotEnable;
                    }
                }
            }
        }
        if (UserDefaults::standard().boolean(kShowAutoSyncHintKey)) {
            showRelativeMessage(commandMessage, false, true);
        } else {
            hideRelativePanel();
        }
        return true;
    }

    // 10. Put the recorded state back.
    if (commandOriginalAutoSync && !commandPendingAutoSync) {
        if (!control) control = nativeAutoSync.read();
        if (control) {
            // With off recorded and the switch on, this tick presses for off, a later one confirms
            // it in step 6, and the states then agree, so the record is dropped.
            if (control->enabled != *commandOriginalAutoSync) {
                // A disabled item keeps the record, so a later tick tries again; a press that is
                // refused drops the record and is not repeated.
                if (axElementEnabled(control->item)) {
                    commandToggleAt = now;
                    if (nativeAutoSync.press(control->item, *commandOriginalAutoSync)) {
                        commandPendingAutoSync = *commandOriginalAutoSync;
                    } else {
                        commandOriginalAutoSync.reset();
                        commandRestoring = false;
                        setWidgetStatus(kCouldNotRestore);
                    }
                }
            } else {
                commandOriginalAutoSync.reset();
                commandRestoring = false;
                hideRelativePanel();
            }
        }
    }

    // 11.
    if (!front) hideRelativePanel();
    // Stays true while a state is still to be put back, even with no key held.
    return commandOriginalAutoSync.has_value();
}

// Recognises two taps of Command alone from the events' own time stamps. A tap is a press released
// within kDoubleTapPress, and the second press has to come within kDoubleTapGap of the first
// release. Another modifier, or one of the inputs listed at the end, starts the count over.
void ShiftClickSyncMonitor::observeCommandDoubleTap(std::uint32_t type, const SessionEvent& event) {
    const std::uint64_t flags = event.flags();
    const std::uint64_t mask = flags & Flags::modifierKeys;
    const bool front = lightroomFrontmost();
    // (The hub's input bookkeeping has already cancelled a pending hand-off for this event.)
    // 3.
    if (!doubleTapEnabled() || !front) {
        resetDoubleTap();
        return;
    }
    // 4. A modifier change.
    if (type == Type::flagsChanged) {
        const double time = event.timestampSeconds();
        const bool commandDown = (flags & Flags::command) != 0;
        // The event gives the state of the modifiers, not which one changed, so the previous state
        // is needed to see an edge. A repeated event with Command still down does not restart the
        // timing.
        const bool wasDown = commandDoubleTap.commandWasDown;
        const bool others = (mask & ~Flags::command) != 0;
        if (commandDown) {
            commandDoubleTap.commandWasDown = true;
            if (others) {
                resetCommandTaps();
            } else if (!wasDown) {
                commandDoubleTap.pressed = time;
            }
            return;
        }
        commandDoubleTap.commandWasDown = false;
        if (others) {
            resetCommandTaps();
            return;
        }
        // A release without a noted press is no tap.
        if (!wasDown || !commandDoubleTap.pressed) return;
        const double pressed = *commandDoubleTap.pressed;
        commandDoubleTap.pressed.reset();
        // A press held too long, or times that run backwards, also discards the first tap, so the
        // next tap starts a new pair.
        if (time < pressed || time - pressed > kDoubleTapPress) {
            // The gap runs from the first release to the second press: a release at 10.1 and a
            // press at 10.3 are 0.2 s apart, however long the second press lasts.
            commandDoubleTap.firstRelease.reset();
        } else if (!commandDoubleTap.firstRelease || pressed < *commandDoubleTap.firstRelease ||
                   pressed - *commandDoubleTap.firstRelease > kDoubleTapGap) {
            // A tap that comes too late for the earlier one becomes the first of a new pair.
            commandDoubleTap.firstRelease = time;
        } else {
            // Cleared so that a third quick tap does not pair with the second.
            commandDoubleTap.firstRelease.reset();
            const int generation = commandDoubleTapHandoff.inputGeneration;
            std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
            // The switch is not touched while the event is handled; the main loop only sets a
            // deadline, and a later tick does the work. If the input generation has changed by
            // then, no deadline is set. The weak pointer lets the monitor go away before the block
            // runs.
            Platform::current().mainLoop.async([weak, generation] {
                auto self = weak.lock();
                if (!self) return;
                if (self->commandDoubleTapHandoff.inputGeneration == generation) {
                    self->commandDoubleTapHandoff.deadline = Platform::current().clock.uptime() + kDoubleTapHandoff;
                }
                self->updateRelativeMode();
            });
        }
        return;
    }
    // 5. Other input ends the taps.
    if (type == Type::keyDown || type == Type::leftMouseDown || type == Type::rightMouseDown || type == Type::scrollWheel ||
        type == Type::leftMouseDragged) {
        resetCommandTaps();
    }
}

void ShiftClickSyncMonitor::togglePermanentAutoSync() {
    auto& platform = Platform::current();
    const bool busy = tracked_ && (tracked_->busy.get() || tracked_->initiating.get());
    // A lasting flip needs the switch to itself: Command must be up and no hold, press, lease,
    // relative adjustment or AI update may be under way. Otherwise a temporary state could be
    // taken for the one to flip.
    if (!doubleTapEnabled() || !lightroomFrontmost() || (platform.windowServer.modifierFlags() & Flags::command) != 0 ||
        commandOriginalAutoSync || commandPendingAutoSync || permanentAutoSyncTarget ||
        (autoSyncLease && autoSyncLease->lease().isHeld()) || relativeParameter || relativeState == "applying" || busy ||
        (service_ && service_->isUpdatingAI.get())) {
        return;
    }
    auto control = nativeAutoSync.read();
    if (!control || !axElementEnabled(control->item)) {
        setWidgetStatus(kOpenDevelopAndSelect);
        return;
    }
    const bool target = !control->enabled;
    if (!nativeAutoSync.press(control->item, target)) {
        setWidgetStatus(kCouldNotToggle);
        return;
    }
    const double now = platform.clock.uptime();
    // An accepted press is not yet a success. The target and deadline are left for
    // autoSyncTickSteps(), which reports only after reading the switch; the next check is due at
    // once.
    permanentAutoSyncTarget = target;
    permanentAutoSyncDeadline = now + kPermanentConfirmation;
    permanentAutoSyncNextCheck = now;
}

bool ShiftClickSyncMonitor::relativeTickActive(std::uint64_t flags) const {
    const bool leaseHeld = autoSyncLease && autoSyncLease->lease().isHeld();
    // Unfinished work counts as well as held keys, so a state still to be put back is not slowed
    // to the idle pace.
    return held(ModifierRole::autoSync, flags) || held(ModifierRole::relative, flags) || commandOriginalAutoSync ||
           commandPendingAutoSync || relativeHeld || relativeParameter || leaseHeld || relativeState == "preparing" ||
           relativeState == "suspendingAutoSync" || relativeState == "applying";
}

// Takes the steps in a fixed order: the hand-off, the lasting flip's confirmation, the idle
// throttle, then the Command hold. A step that claims the tick returns true and ends it; false
// comes only when the last step has nothing to keep it busy.
bool ShiftClickSyncMonitor::autoSyncTickSteps() {
    auto& platform = Platform::current();
    const double now = platform.clock.uptime();
    const bool front = lightroomFrontmost();
    const bool leaseHeld = autoSyncLease && autoSyncLease->lease().isHeld();

    // 1. The hand-off after a double tap.
    if (commandDoubleTapHandoff.deadline) {
        const bool busy = tracked_ && (tracked_->busy.get() || tracked_->initiating.get());
        const bool eligible = front && (platform.windowServer.modifierFlags() & Flags::modifierKeys) == 0 && doubleTapEnabled() &&
                              !permanentAutoSyncTarget && !leaseHeld && !relativeParameter && relativeState != "applying" &&
                              !busy && !(service_ && service_->isUpdatingAI.get());
        // Runs before the flip so that a state left over from a tap that lasted long enough to
        // count as a hold is put back first; togglePermanentAutoSync() refuses while such a state
        // is recorded.
        if (eligible) updateCommandAutoSync(std::nullopt);
        if (eligible && now <= *commandDoubleTapHandoff.deadline) {
            // Waits for that return over several ticks, bounded by the deadline.
            if (commandOriginalAutoSync || commandPendingAutoSync) return true;
            // Cleared before the flip, so a refused or failed one is not tried again on the next
            // tick.
            commandDoubleTapHandoff.deadline.reset();
            togglePermanentAutoSync();
            return true;
        }
        commandDoubleTapHandoff.deadline.reset();
        // The deadline has passed, but updateCommandAutoSync() has already run in this tick and
        // must not run twice.
        if (eligible) return true;
    }

    // 2. The permanent toggle's confirmation.
    if (permanentAutoSyncTarget) {
        // Ticks between two checks are still claimed, so the Command hold does not act on a switch
        // whose flip is unconfirmed.
        if (now < permanentAutoSyncNextCheck) return true;
        permanentAutoSyncNextCheck = now + kPermanentCheckInterval;
        if (!front) {
            // Leaving Lightroom ends the waiting without a status text; the press itself is not
            // undone.
            permanentAutoSyncTarget.reset();
            return true;
        }
        auto control = nativeAutoSync.read();
        // The state is compared before the deadline, so a flip first seen after the deadline still
        // counts as done.
        if (control && control->enabled == *permanentAutoSyncTarget) {
            setWidgetStatus(*permanentAutoSyncTarget ? kPermanentOn : kPermanentOff);
            permanentAutoSyncTarget.reset();
        } else if (now > permanentAutoSyncDeadline) {
            permanentAutoSyncTarget.reset();
            setWidgetStatus(kCheckSwitch);
        }
        return true;
    }

    // 3. The idle throttle.
    const std::uint64_t flags = platform.windowServer.modifierFlags();
    if (!relativeTickActive(flags)) {
        // The loop runs every kIdleReadInterval now, and its timer may fire a little early.
        if (lastIdlePoll && now - *lastIdlePoll < kIdleReadInterval * (1 - PacedTimer::kEarlyShare)) return true;
        lastIdlePoll = now;
    }

    // 4. The Command hold; a tick it keeps busy while Control is held is traced.
    if (!updateCommandAutoSync(flags)) return false;
    if (held(ModifierRole::relative, flags)) traceRelative(RelativeClientPhase::commandBusy, flags);
    return true;
}

}  // namespace kestrune
