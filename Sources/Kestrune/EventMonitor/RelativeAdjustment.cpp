// Relative adjustments: a Control-drag on a Develop slider applied by the plug-in to every selected
// photo, with group undo and redo; the request, reply and preview files and the relative loop.
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Platform/Files.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {
namespace {

namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;

constexpr std::uintmax_t kMaximumReplySize = 64 * 1024;

// Bytes that are not valid UTF-8 count as no file at all, so a caller has one empty result to
// handle and simply looks again on a later tick.
std::optional<std::string> readExchangeText(const std::filesystem::path& path) {
    auto text = Files::readRegularFile(path, kMaximumReplySize);
    if (!text || !Unicode::isValidUtf8(*text)) return std::nullopt;
    return text;
}

// Empty when Lightroom is not running. applyingOverdue compares this optional with the one saved
// at the request, so a quit or a relaunch both show up as a difference.
std::optional<int> lightroomPID() {
    auto running = Platform::current().workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    if (running.empty()) return std::nullopt;
    return running.front()->processIdentifier();
}

bool isApplying(const std::string& state) { return state == "applying"; }

}  // namespace

// Writes three lines: action, gesture id, parameter, for example "finish", the id and "detect".
// Callers set relativeID and relativeState first, because a failed write replaces the state with
// kCannotContactPlugin; a state set after the call would hide that failure.
void ShiftClickSyncMonitor::relativeRequest(const std::string& action, const std::string& parameter) {
    // "undo" and "redo" both fall through to requestHistory.
    const RelativeClientPhase phase = action == "arm"       ? RelativeClientPhase::requestArm
                                      : action == "preview" ? RelativeClientPhase::requestPreview
                                      : action == "finish"  ? RelativeClientPhase::requestFinish
                                                            : RelativeClientPhase::requestHistory;
    traceRelative(phase, std::nullopt);
    const std::string text = action + "\n" + relativeID + "\n" + parameter + "\n";
    if (!Files::writeAtomically(relativeDirectory / kRequestFile, text)) {
        relativeState = kCannotContactPlugin;
        traceRelative(RelativeClientPhase::requestFailed, std::nullopt);
        return;
    }
    // Both time limits count from here, so a request that could not be written leaves the earlier
    // start in place.
    relativeStarted = Platform::current().clock.uptime();
    relativeLightroomPID = lightroomPID();
}

// Starts a new gesture, or leaves without a request when a precondition fails. The fresh id goes
// to the reply parser and the preview update, which lets them tell this gesture's files from those
// of an earlier one.
void ShiftClickSyncMonitor::armRelative() {
    traceRelative(RelativeClientPhase::armAttempt, std::nullopt);
    if (commandOriginalAutoSync) {
        traceRelative(RelativeClientPhase::armBlocked, std::nullopt);
        return;
    }
    // Only a known count of 0 or 1 stops the arm; an unknown count goes on.
    if (auto count = selectionCount(); count && *count < 2) {
        relativeState = kSelectTwoPhotos;
        return;
    }
    if (autoSyncLease && !autoSyncLease->prepareNativeAutoSync()) return;
    relativeRefusal = RelativeRefusalNotice{};
    relativeID = Uuid::random().string();
    relativeState = "preparing";
    relativeRequest("arm", "");
}

// A changed Lightroom process is overdue at once, since the request went out to the earlier one.
// Otherwise the limit is the larger of the fixed time and the time per photo, so big selections
// get longer; an unknown count is taken as 0 and leaves the fixed limit.
bool ShiftClickSyncMonitor::applyingOverdue() const {
    if (!isApplying(relativeState)) return false;
    if (lightroomPID() != relativeLightroomPID) return true;
    const double limit = std::max(kApplyingLimit, kApplyingPerPhoto * static_cast<double>(selectionCount().value_or(0)));
    return Platform::current().clock.uptime() - relativeStarted > limit;
}

void ShiftClickSyncMonitor::applyRelativeReply(const RelativeReply& reply, bool hold) {
    const std::string& status = reply.status;
    relativeState = status;
    traceRelative(RelativeClientPhase::reply, std::nullopt);
    // A refusal needs its own timer, because nothing else here promises a pass at the moment it
    // expires.
    if (relativeRefusal.note(status, Platform::current().clock.uptime())) scheduleRelativeRefusalHide();
    if (status == "done" || status == "historyDone") {
        // A mouse press, another key or a loss of focus clears relativeHistoryEligible. A reply
        // that arrives after that gives no direction, and the next Command-Z is left to Lightroom.
        if (reply.direction && relativeHistoryEligible) {
            relativeHistoryDirection = reply.direction;
        } else {
            relativeHistoryDirection.reset();
        }
        // With Control still down the next drag is armed at once, without a new press of the key.
        if (hold) armRelative();
        return;
    }
    // Arming keeps the history direction, so holding Control again does not cost the user the
    // group undo.
    if (status == "ready") return;
    relativeHistoryDirection.reset();
    if (status != kSelectTwoPhotos) setWidgetStatus(status);
}

void ShiftClickSyncMonitor::updateRelativeMode() {
    relativeTick();
    paceRelativeLoop();
}

// One pass of the loop. The order matters: the hold is settled first, then a waiting reply is
// taken before the time limits are tested, so an answer that has already arrived is not declared
// late, and the display comes last to show the resulting state.
void ShiftClickSyncMonitor::relativeTick() {
    auto& platform = Platform::current();
    if (WidgetDragSession::active()) {
        advanceHandoff();
        return;
    }
    bool front = lightroomFrontmost();
    if (!front) resetDoubleTap();
    if (autoSyncTickSteps()) return;
    const std::uint64_t flags = platform.windowServer.modifierFlags();
    const bool controlHeld = held(ModifierRole::relative, flags);

    // 1. First sight of Control.
    if (controlHeld && front && !relativeHeld && relativeHintsShown()) {
        // relativeHeld still has the value of the previous pass, so this runs only when the hold
        // begins, and the message appears before the arm writes its file.
        relativeHint = RelativeHint{};
        showRelativeMessage("Preparing\u2026", true, false);
    }

    // 3. The hold.
    bool hold = false;
    if (!front) {
        relativeHistoryDirection.reset();
        relativeHistoryEligible = false;
        // Only a running drag is abandoned. After the release relativeParameter is empty, so a
        // group that is being applied keeps waiting for its reply in the background.
        if (relativeParameter) {
            relativeParameter.reset();
            relativeState = kFocusChanged;
        }
    } else {
        hold = controlHeld;
        if (hold) {
            // Arms once per hold. If a group is still being applied, applyRelativeReply arms after
            // its reply instead.
            if (!relativeHeld && !isApplying(relativeState) && !relativeParameter) armRelative();
            if (relativeState == AutoSyncLeaseKeeper::kSwitching && autoSyncLease &&
                platform.clock.uptime() - autoSyncLease->autoSyncCheckAt() > AutoSyncLeaseKeeper::kRestoreInterval) {
                armRelative();
            }
        }
    }
    // 4.
    relativeHeld = hold;

    // 5. The reply.
    if (relativeState == "preparing" || isApplying(relativeState)) {
        if (auto text = readExchangeText(relativeDirectory / kResponseFile)) {
            // Passing the hold lets a finished group arm again in this same pass; that request
            // restarts the clock, so the limit below does not fire on it.
            if (auto reply = RelativeReply::parse(*text, relativeID, isApplying(relativeState))) applyRelativeReply(*reply, hold);
        }
    }
    // 6. The time limits: an unanswered arm, and a finish, undo or redo that is never answered.
    if (relativeState == "preparing" && platform.clock.uptime() - relativeStarted > kArmLimit) {
        traceRelative(RelativeClientPhase::timeout, std::nullopt);
        relativeState = kReloadPlugin;
    }
    if (applyingOverdue()) {
        traceRelative(RelativeClientPhase::timeout, std::nullopt);
        relativeParameter.reset();
        relativeState = kReloadPlugin;
        setWidgetStatus(kReloadPlugin);
    }

    // 7. With the hold: the running change.
    if (hold) {
        if (relativeParameter || isApplying(relativeState)) {
            if (auto preview = readExchangeText(relativeDirectory / kPreviewFile)) relativeHint.update(*preview, relativeID);
        }
        if (relativeHintsShown()) {
            showRelativeMessage(relativeHeldMessage(), true, false);
        } else {
            hideRelativePanel();
        }
        // Leaving here keeps Auto Sync from being restored during the hold.
        return;
    }
    // 8. Without it: Auto Sync is put back once nothing runs and the button is up.
    relativeRetryClick = false;
    // Control may be released in mid-drag: relativeParameter stays set until the button comes up,
    // so Auto Sync stays off until the drag is over and its group is answered. Bit 0 is the left
    // button.
    if (!relativeParameter && !isApplying(relativeState) && (platform.windowServer.pressedMouseButtons() & 1) == 0 &&
        autoSyncLease) {
        autoSyncLease->restoreNativeAutoSync();
    }
    // The released display: a current refusal, else nothing.
    if (front && relativeRefusal.isCurrent(platform.clock.uptime()) && relativeRefusal.message && relativeHintsShown()) {
        showRelativeMessage(*relativeRefusal.message, true, false);
    } else {
        hideRelativePanel();
    }
}

// A key that was never set counts as on.
bool ShiftClickSyncMonitor::relativeHintsShown() {
    auto& defaults = UserDefaults::standard();
    return !defaults.contains(kShowRelativeHintKey) || defaults.boolean(kShowRelativeHintKey);
}

// The first match wins, so the order is the priority. A value of 0.35 with two decimals in an
// English locale gives "Syncing: Δ +0.35" while applying and "Δ +0.35" during the drag.
std::string ShiftClickSyncMonitor::relativeHeldMessage() const {
    if (relativeState == kSelectTwoPhotos) return "Select multiple photos";
    if (relativeState == "preparing") return "Preparing\u2026";
    if (relativeState == AutoSyncLeaseKeeper::kSwitching) return "Switching off Auto Sync\u2026";
    std::optional<std::string> change;
    if (relativeHint.value) {
        change = relativeChangeText(*relativeHint.value, relativeHint.decimals,
                                    Platform::current().systemSettings.localeIdentifier());
    }
    if (isApplying(relativeState)) return change ? "Syncing: " + *change : std::string("Syncing adjustment\u2026");
    if (relativeRetryClick && relativeState == "ready") return "Ready \u2014 click again";
    // Without a drag any other state is itself a message, such as kReloadPlugin, and is shown as
    // it stands.
    if (!relativeParameter && relativeState != "ready" && relativeState != "done" && relativeState != "historyDone") {
        return relativeState;
    }
    return change.value_or("Relative adjustment: on");
}

// Fires after 2.55 s, just past the notice's end, and checks again because a newer refusal may
// have extended it. With refusals at 10 s and 11 s, the first timer runs at 12.55 s and leaves the
// panel up, as the second notice lasts until 13.5 s.
void ShiftClickSyncMonitor::scheduleRelativeRefusalHide() {
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    Platform::current().mainLoop.asyncAfter(RelativeRefusalNotice::kShownFor + 0.05, [weak] {
        auto self = weak.lock();
        if (!self || self->relativeHeld) return;
        const bool current = self->relativeRefusal.isCurrent(Platform::current().clock.uptime()) && self->relativeRefusal.message;
        if (!current) self->hideRelativePanel();
    });
}

// Returns true for an event it takes. For an accepted press, its drag and its release it also
// edits the event's flags in place.
bool ShiftClickSyncMonitor::interceptRelative(std::uint32_t type, SessionEvent& event) {
    const std::uint64_t flags = event.flags();
    const bool controlHeld = held(ModifierRole::relative, flags);
    // 1. A key while armed.
    if (type == Type::keyDown && relativeState == "ready") {
        // The key spoils the armed state for the rest of this hold, since relativeTick arms only
        // when a hold begins. The key event itself is not taken here.
        traceRelative(RelativeClientPhase::keyInvalidated, flags);
        relativeState = kHoldControlAgain;
    }
    // 2. A modifier change: taken, and the loop looks again at once.
    if (type == Type::flagsChanged) {
        if (relativeHeld || controlHeld) traceRelative(RelativeClientPhase::modifier, flags);
        const bool command = held(ModifierRole::autoSync, flags);
        if (commandHintModifierWasHeld && !command) {
            if (!controlHeld) hideRelativePanel();
            commandHintModifierWasHeld = false;
            commandOnRequestedForCurrentHold = false;
        } else if (!commandHintModifierWasHeld) {
            commandHintModifierWasHeld = command;
            if (!command) commandOnRequestedForCurrentHold = false;
        }
        const double uptime = Platform::current().clock.uptime();
        commandTimingLog.info("modifier command=%{bool,public}d event-lag-ms=%{public}f",
                              {command, (uptime - event.timestampSeconds()) * 1000});
        // Keeps the start of the first press; further modifier changes do not move it.
        if (command && !commandHeldSince) {
            commandHeldSince = uptime;
            commandMessage.clear();
        }
        std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
        // Queued rather than called, so the file reads and panel work run after this handler has
        // returned. The weak pointer keeps a queued pass from prolonging the monitor's life.
        Platform::current().mainLoop.async([weak] {
            if (auto self = weak.lock()) self->updateRelativeMode();
        });
        return true;
    }
    // 4. The drag and its release reach Lightroom without Control.
    if (relativeParameter && (type == Type::leftMouseDragged || type == Type::leftMouseUp)) {
        event.setFlags(flags & ~Flags::control);
        // The release finishes the change even if Control is already up, as only relativeParameter
        // is tested. The name is copied before the reset because the request needs it.
        if (type == Type::leftMouseUp) {
            traceRelative(RelativeClientPhase::mouseFinished, event.flags());
            const std::string parameter = *relativeParameter;
            relativeParameter.reset();
            relativeState = "applying";
            relativeHistoryEligible = true;
            relativeRequest("finish", parameter);
        }
        return true;
    }
    // 5 and 6. A press.
    if (type == Type::leftMouseDown) {
        if (!lightroomFrontmost()) return false;
        // Control must be the only modifier: Control with Shift fails the equality and the press
        // is not accepted.
        const bool accepted = controlHeld && (flags & Flags::modifierKeys) == Flags::control && relativeState == "ready";
        if (accepted) {
            // A set relativeParameter is what marks a running drag for the other methods.
            relativeParameter = "detect";
            relativeRetryClick = false;
            traceRelative(RelativeClientPhase::mouseAccepted, flags);
            relativeRequest("preview", "");
            // macOS treats a Control-click as a secondary click, so the flag is removed for the
            // slider to get a plain press.
            event.setFlags(flags & ~Flags::control);
            hideHighlight();
            return true;
        }
        if (controlHeld) traceRelative(RelativeClientPhase::mouseIgnored, flags);
        // A press that does not qualify uses up the armed state; one made while still "preparing"
        // leaves the arm running.
        if (relativeHeld && relativeState == "ready") relativeState = kHoldControlAgain;
    }
    return false;
}

// Takes Command-Z, or Shift-Command-Z for redo, only when the last reply named that direction;
// otherwise the key goes on to Lightroom's own history.
bool ShiftClickSyncMonitor::interceptRelativeUndo(std::uint32_t type, const SessionEvent& event) {
    if (!lightroomFrontmost()) return false;
    auto forget = [this] {
        relativeHistoryDirection.reset();
        relativeHistoryEligible = false;
    };
    if (type == Type::leftMouseDown || type == Type::rightMouseDown) {
        forget();
        return false;
    }
    if (type != Type::keyDown) return false;
    const std::uint64_t flags = event.flags();
    // The Z key where the current layout has it (German and French layouts move it).
    const bool commandZ = event.keyCode() == zKeyCode() && (flags & Flags::command) != 0 &&
                          (flags & (Flags::control | Flags::option)) == 0;
    if (!commandZ) {
        forget();
        return false;
    }
    // Comes before the direction test, which would let the key through while the group is still
    // changing photos.
    if (isApplying(relativeState)) {
        setWidgetStatus(kWaitForGroup);
        return true;
    }
    const std::string wanted = (flags & Flags::shift) != 0 ? "redo" : "undo";
    // With "undo" on offer, Shift-Command-Z wants "redo", so the offer is dropped and the key
    // passes.
    if (relativeHistoryDirection != std::optional<std::string>(wanted)) {
        forget();
        return false;
    }
    // Taken without a request, so a held key does not send one per repeat.
    if (event.isAutorepeat()) return true;
    // Cleared until the reply names the next direction; relativeHistoryEligible stays set so that
    // it can.
    relativeHistoryDirection.reset();
    relativeID = Uuid::random().string();
    relativeState = "applying";
    relativeRequest(wanted, "");
    return true;
}

}  // namespace kestrune
