/*
 * Turns a held or toggled crop key over Lightroom into a live straighten angle, exchanged as small
 * files with a plug-in. Tap events change the shared state (pending activation, hold, key
 * ownership, angle totals), while a paced poll reads the status record, judges how fresh the
 * samples are and writes the requests. A press starts a hold at once or stays pending until the
 * poll admits it. Within a hold the poll begins, feeds, pauses and finishes sessions, so one hold
 * can span several of them, as on a photo change. cancel() is the shared way out and may run when
 * nothing is active.
 */
#include "CorrectionFeature/CropCompanionModel.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"

#include "CorrectionCore/CropActivationPolicy.hpp"
#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/ScrubInputPolicy.hpp"
#include "CorrectionFeature/CompanionModel.hpp"
#include "CorrectionFeature/CompanionRuns.hpp"
#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"

#include <cmath>

namespace kestrune {
namespace {

constexpr std::uint16_t kCropKey = 7;

std::string word(bool value) { return value ? "true" : "false"; }

}  // namespace

// Setup is split from the constructor because weak_from_this() yields an empty pointer until a
// shared_ptr owns the object. Callbacks registered in the constructor would never reach the model.
std::shared_ptr<CropCompanionModel> CropCompanionModel::make() {
    auto model = std::make_shared<CropCompanionModel>();
    model->create();
    return model;
}

// files_ is built from root_, so root_ must stay declared before it in the class. Observers and
// the poll timer wait for create().
CropCompanionModel::CropCompanionModel()
    : root_(QuorNativeReadiness::modeFolder(false, true)),
      files_(root_),
      banner_(CropHoldBanner::make()),
      focus_(QuorInputFocus::make()),
      readiness_(QuorNativeReadiness::make(false, true)) {
    keys_.rebind(*ScrubActivationKey::make(kCropKey, std::nullopt));
    bannerView_ = HoldBannerView::showing(banner_);
}

// Writes no end, close or off text. If the mode may still be on, shutdown() has to run first for
// the plug-in to be told.
CropCompanionModel::~CropCompanionModel() {
    if (tap_) tap_->invalidate();
}

void CropCompanionModel::create() {
    auto& platform = Platform::current();
    Files::createDirectory(root_);
    // The model owns the objects that keep these callbacks, so capturing it strongly would form a
    // cycle and it would never be destroyed.
    std::weak_ptr<CropCompanionModel> weak = weak_from_this();
    focus_->didSample = [weak](const QuorInputFocus::Sample& sample) {
        if (auto self = weak.lock()) self->focusSample_ = sample;
    };
    readiness_->didSample = [weak](const QuorNativeReadiness::Sample& sample) {
        if (auto self = weak.lock()) self->nativeSample_ = sample;
    };
    pacePolls();
    observers_.push_back(platform.notifications.addObserver(CompanionModel::kWillBegin, nullptr, DeliveryQueue::main,
                                                            [weak](const Notification& note) {
                                                                auto self = weak.lock();
                                                                // admit() and toggleLockedMode() post this
                                                                // notification with the model itself as the object.
                                                                // Reacting to that would cancel the very mode being
                                                                // started.
                                                                if (self && note.object != self.get()) self->cancel();
                                                            }));
    nativeGestureMonitor_ = platform.eventTaps.addGlobalMonitor(CompanionModel::kTrackpadMask, [weak](const SessionEvent&) {
        auto self = weak.lock();
        if (self && self->enabled && self->holding() && self->foreground()) self->cancel();
    });
    observers_.push_back(platform.workspaceNotifications.addObserver(kWorkspaceWillSleep, nullptr, DeliveryQueue::main,
                                                                     [weak](const Notification&) {
                                                                         if (auto self = weak.lock()) self->cancel();
                                                                     }));
    observers_.push_back(platform.workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            auto self = weak.lock();
            // The grace matters for toggleLockedMode(), which can turn the mode on while another
            // application is in front. An activation notice in those two seconds must not end it.
            if (self && !self->foreground() && self->hostGraceOver()) self->cancel();
        }));
}

// --- Conditions -----------------------------------------------------------------------------

RunningApplicationPtr CropCompanionModel::frontmost() const { return ForegroundCursorHold::shared().effectiveFrontmost(); }

// Without a recorded wait the grace counts as over, so a hold begun by the key gets none. For a
// wait begun at 100.0 this is false at 101.5 and true at 102.5. The start time is not cleared
// afterwards; it simply stays expired.
bool CropCompanionModel::hostGraceOver() const {
    return !waitingForHostSince_ || wallClockWaitOver(Platform::current().clock.now(), *waitingForHostSince_, kHostGrace);
}

void CropCompanionModel::showNotice(double now, double seconds) {
    noticeAt_ = now;
    noticeFor_ = seconds;
}

bool CropCompanionModel::foreground() const { return correction::LightroomLabels::isLightroom(frontmost()); }

// A sample counts only if it belongs to the process now in front, was taken no earlier than
// focusNotBefore_ and is younger than 0.35 s. A sample from uptime 10.00 still counts at 10.30 but
// not at 10.40. With no usable sample the answer is false for both allowed and blocked, so "not
// allowed" must not be read as "blocked".
bool CropCompanionModel::focusIs(QuorInputFocus::State state) const {
    if (!focusSample_) return false;
    auto front = frontmost();
    if (!front || front->processIdentifier() != focusSample_->pid || focusSample_->time < focusNotBefore_) return false;
    return Platform::current().clock.uptime() - focusSample_->time < kFocusFreshness && focusSample_->state == state;
}

// The sample must match the current record's owner and generation and be at most 0.2 s old.
// nativeNotBefore_ also rejects samples taken before the last photo change, which describe the
// previous photo however recent they are.
bool CropCompanionModel::nativeReady() const {
    if (!status_ || !nativeSample_) return false;
    if (nativeSample_->owner != status_->owner || nativeSample_->generation != status_->generation) return false;
    if (nativeSample_->observedAt < nativeNotBefore_) return false;
    return Platform::current().clock.uptime() - nativeSample_->observedAt <= kReadinessFreshness &&
           nativeSample_->state == QuorNativeReadiness::State::enabled;
}

// Decides the poll rate, so state that needs quick attention has to be listed here. An owned key
// counts even after the hold has ended, because the poll still watches for its lost release.
bool CropCompanionModel::idle() const {
    return !holding() && !pendingActivation_ && !keys_.ownedKey() && !toolLease_ && session_.empty();
}

// Asks for the hardware state instead of relying on tap events, so the poll can notice a release
// that the tap did not deliver.
bool CropCompanionModel::keyDown(std::uint16_t key) const {
    return Platform::current().eventTaps.keyState(EventStateSource::hidSystem, key);
}

std::string CropCompanionModel::focusText() const {
    if (!focusSample_) return "none";
    auto front = frontmost();
    const auto age = static_cast<long long>((Platform::current().clock.uptime() - focusSample_->time) * 1000);
    return std::string(QuorInputFocus::toString(focusSample_->state)) + " age-ms=" + std::to_string(age) +
           " pid=" + word(front && front->processIdentifier() == focusSample_->pid);
}

// Mirrors the checks in nativeReady() for the log. An age of 250 ms with owner, gen and fresh all
// true, for example, points to the 0.2 s age limit as a reason for not being ready.
std::string CropCompanionModel::readinessText() const {
    if (!nativeSample_) return "none";
    const std::string state = QuorNativeReadiness::Sample::toString(nativeSample_->state);
    if (!status_) return state + "/no-status";
    const auto age = static_cast<long long>((Platform::current().clock.uptime() - nativeSample_->observedAt) * 1000);
    return state + " age-ms=" + std::to_string(age) + " owner=" + word(nativeSample_->owner == status_->owner) +
           " gen=" + word(nativeSample_->generation == status_->generation) +
           " fresh=" + word(nativeSample_->observedAt >= nativeNotBefore_);
}

// --- Switching ------------------------------------------------------------------------------

void CropCompanionModel::setToggleKey(bool toggle) {
    if (toggle == toggleKey_) return;
    toggleKey_ = toggle;
    cancel();
}

// Switching on does nothing without the accessibility permission, and a tap that can't be created
// leaves enabled false. Switching off runs cancel() first, so the end request, the close and the
// off intent are written before the client file says disabled.
void CropCompanionModel::setEnabled(bool on) {
    auto& platform = Platform::current();
    if (on) {
        if (enabled || !platform.accessibility.isProcessTrusted()) return;
        // A tap can still be here from the last switch-off if the key was held at that moment; it
        // is then used again.
        if (!tap_) {
            auto tap = CompanionRuns::sessionTap(kTapMask, weak_from_this(), &CropCompanionModel::handle,
                                                 &CropCompanionModel::pacePolls);
            if (!tap) return;
            tap_ = tap;
            tap_->setEnabled(true);
            EventTapWatchdog::shared().registerTap(tap_);
        }
        enabled = true;
        writeClient(true);
        return;
    }
    cancel();
    enabled = false;
    writeClient(true);
    // While the key is still down the tap has to stay, or its release would reach the application
    // in front without the press. handle() removes the tap once that release arrives.
    if (!keys_.ownedKey()) removeTap();
}

// Setting the same key again returns early, so applying unchanged settings does not end a running
// mode. A new key ends the mode before the binding changes.
void CropCompanionModel::setActivationKey(const ScrubActivationKey& key) {
    if (key == keys_.binding()) return;
    cancel();
    keys_.rebind(key);
}

void CropCompanionModel::removeTap() {
    if (!tap_) return;
    tap_->setEnabled(false);
    tap_->invalidate();
    tap_.reset();
}

// Unlike setEnabled(false), this removes the tap even while the key is held. The mode is cancelled
// first so that its closing files are written, and stopping the timer ends the poll for good
// measure only after that.
void CropCompanionModel::shutdown() {
    cancel();
    releasePointer();
    enabled = false;
    writeClient(true);
    removeTap();
    timer_.stop();
    nativeGestureMonitor_.reset();
}

// Starts the hold for a press. The callers check focus and eligibility beforehand. Other
// corrections are told before the hold is pressed, and free_ is cleared so that each activation
// starts with the pointer steering the angle.
void CropCompanionModel::admit(const ScrubStatus& record, bool toggle) {
    auto& platform = Platform::current();
    platform.notifications.post(CompanionModel::kWillBegin, this);
    finishSession();
    free_ = false;
    CropActivationPolicy::press(hold_, record, platform.clock.now(), toggle);
    // The lease exists only if the press took hold. Without a lease writeIntent() returns at once,
    // so a refused press claims nothing.
    if (holding()) toolLease_ = CropToolLease::make(record, Uuid::random());
    writeIntent(true);
    updatePresentation();
}

void CropCompanionModel::toggleLockedMode() {
    if (!enabled) return;
    if (holding()) {
        cancel();
        return;
    }
    // Builds a throwaway lease to learn whether the record can carry one. Testing this before the
    // notification goes out keeps other corrections from being ended for an activation that can't
    // happen.
    if (!status_ || !CropToolLease::make(*status_, Uuid::random())) return;
    auto& platform = Platform::current();
    platform.notifications.post(CompanionModel::kWillBegin, this);
    if (hold_.toggleLock(status_)) {
        toolLease_ = CropToolLease::make(*status_, Uuid::random());
        free_ = false;
        finishSession();
        writeIntent(true);
        // The wait has to be recorded before the mode is next checked. Otherwise the poll or the
        // activation observer would find Lightroom behind and cancel the mode just switched on.
        waitingForHostSince_ = platform.clock.now();
        auto running = platform.workspace.runningApplications(correction::LightroomLabels::kBundleIdentifier);
        if (!running.empty()) running.front()->activate(true);
    }
    updatePresentation();
    pacePolls();
}

// --- The poll -------------------------------------------------------------------------------

void CropCompanionModel::requestFocus() {
    if (auto front = frontmost()) focus_->request(front->processIdentifier());
}

void CropCompanionModel::pacePolls() {
    CompanionRuns::pace(timer_, idle() ? kIdleSpacing : kPollInterval, weak_from_this(), &CropCompanionModel::poll, &CropCompanionModel::pacePolls);
}

// Reads the status, then handles a lost key release, then a pending activation, and last the
// running hold. The order lets an activation admitted in this pass go straight on to
// pollHolding().
void CropCompanionModel::poll() {
    auto& platform = Platform::current();
    const double uptime = platform.clock.uptime();
    if (CompanionRuns::skipsIdlePoll(idle(), uptime, kIdleSpacing, lastIdlePoll_)) return;
    const double now = platform.clock.now();
    status_ = ScrubStatus::read(root_, now);
    // Keeps the last record that was eligible and named an owner. A key press and the pause
    // decision fall back on it when the current record is missing.
    if (status_ && status_->inputEligible() && status_->owner != "-") lastSourceStatus_ = status_;
    // The status is read even while switched off, so status_ is already filled when the mode is
    // switched on. Nothing is written past this point while off.
    if (!enabled) return;
    writeClient(false);
    if (foreground()) {
        requestFocus();
        if (status_) readiness_->request(status_->owner, status_->generation);
    }
    if (!keys_.ownedKey() || keyDown(*keys_.ownedKey())) {
        lostKeyAt_.reset();
    } else {
        // The key reads as up, but its release may still be on its way through the tap. Only after
        // more than 0.15 s is it treated as lost: first seen up at 20.00, it is left alone at
        // 20.10 and recovered at 20.16.
        if (!lostKeyAt_) lostKeyAt_ = uptime;
        if (uptime - *lostKeyAt_ > kLostKeyUp) {
            keys_.recoverRelease();
            hold_.release(now);
            lostKeyAt_.reset();
            // Follows the same split as the release in handle(): a pending activation is told of
            // it, and otherwise the mode ends unless the hold outlives the key.
            if (pendingActivation_) {
                pendingActivation_->release();
            } else if (!holding()) {
                cancel();
            }
        }
    }
    if (pendingActivation_) {
        // Three states are needed because a missing or stale sample satisfies neither focusIs()
        // check. It is passed on as unknown, not as a refusal.
        const auto focus = focusIs(QuorInputFocus::State::allowed)   ? CropPendingActivation::Focus::allowed
                           : focusIs(QuorInputFocus::State::blocked) ? CropPendingActivation::Focus::blocked
                                                                     : CropPendingActivation::Focus::unknown;
        std::optional<std::int32_t> pid;
        if (foreground()) pid = frontmost()->processIdentifier();
        const auto decision = pendingActivation_->decision(status_, pid, focus, now);
        trace(std::string("pending ") + CropPendingActivation::toString(decision) + " focus=" + focusText() +
              " eligible=" + word(status_ && status_->inputEligible()));
        if (decision == CropPendingActivation::Decision::cancel) {
            pendingActivation_.reset();
        } else if (decision == CropPendingActivation::Decision::begin) {
            const bool heldDown = keys_.ownedKey() && keyDown(*keys_.ownedKey());
            // In hold mode the key must still be physically down, or the mode would start after
            // the user had let go. A toggle activation starts regardless of the key.
            if (pendingActivation_->toggle() || heldDown) {
                // The flag is copied because the pending activation is emptied before admit()
                // runs.
                const bool toggle = pendingActivation_->toggle();
                pendingActivation_.reset();
                admit(*status_, toggle);
            }
        }
    }
    if (!holding()) {
        // A lease left without a hold is written as "off". With no lease this does nothing.
        writeIntent(true);
        updatePresentation();
        return;
    }
    pollHolding(now, uptime);
    updatePresentation();
}

// Runs the checks that end the mode first, then the photo change, then one step of the session.
// now is the wall clock used in the files and uptime the clock for sample ages, so the two must
// not be swapped.
void CropCompanionModel::pollHolding(double now, double uptime) {
    // While Lightroom is asked to the front, the poll goes on: the intent stays fresh and a
    // record that blocks input still ends the mode.
    if (!foreground() && hostGraceOver()) {
        // The trace comes before cancel(), which logs the last trace as the reason and then clears
        // it.
        trace("cancel: Lightroom not in front");
        cancel();
        return;
    }
    if (!hold_.observe(status_)) {
        trace("cancel: hold lost (status " + (status_ ? status_->phase : std::string("none")) + ")");
        cancel();
        return;
    }
    if (status_ && toolLease_) toolLease_->observe(*status_);
    if (status_ && status_->inputMode == "blocked") {
        trace("cancel: plug-in blocked " + status_->message);
        // The notice is set before cancel() because cancel() refreshes the banner. That way the
        // banner stays up with the text for two seconds although the hold is gone.
        if (status_->message == "crop-frame-unavailable") {
            noticeMessage_ = "Crop frame unavailable through Lightroom SDK";
            showNotice(now, 2);
        }
        cancel();
        return;
    }
    const std::optional<std::string> owner = status_ ? std::optional<std::string>(status_->owner) : std::nullopt;
    // The photo changed. A missing record is no photo change: the owner is compared only when
    // a record is there. The pointer stays pinned: handing the cursor hold back here would give
    // the focus to Lightroom and take it again at once, and while that activation is still on its
    // way the next poll would find Lightroom behind and end the mode.
    if (status_ && owner != lastOwner_) {
        // lastOwner_ survives cancel(), so the first poll of an activation on a different photo
        // comes here too. No session is open then, and finishSession() sends nothing.
        finishSession();
        free_ = false;
        lastOwner_ = owner;
        nativeNotBefore_ = uptime;
        hold_.navigate(owner, now, false);
    }
    writeIntent(false);
    const bool focusAllowed = focusIs(QuorInputFocus::State::allowed);
    const bool ready = nativeReady();
    if (!free_ && focusAllowed && ready && status_ && status_->inputEligible()) {
        readinessGrace_.reset();
        if (!session_.empty()) {
            // Totals gathered for one photo must not be applied to another. After finishing,
            // session_ is empty and a later poll can begin anew with the current owner and
            // generation.
            if (status_->owner != owner_ || status_->generation != generation_) {
                trace("finish: photo or plug-in changed");
                finishSession();
            } else if (status_->phase == "active" && status_->session == session_) {
                trace("active");
                send("move");
            } else if (CropActivationPolicy::awaitingAcknowledgement(*status_, session_, armingAt_, now)) {
                trace("awaiting plug-in ack phase=" + status_->phase);
                // send() limits only "move", so an unanswered "begin" is written again on each
                // poll with a higher sequence number.
                send("begin");
            } else {
                trace("finish: no ack phase=" + status_->phase + " session-match=" + word(status_->session == session_));
                finishSession();
            }
            return;
        }
        auto& taps = Platform::current().eventTaps;
        // With the left button or a navigation key still down, the photo or the frame may be about
        // to change. The session waits until they are up.
        bool settled = !taps.buttonState(EventStateSource::hidSystem, 0);
        for (auto key : ScrubInputPolicy::navigationKeys) settled = settled && !keyDown(static_cast<std::uint16_t>(key));
        if (!settled) {
            trace("wait input settled (navigation key or mouse button down)");
        } else if (hold_.mayBegin(status_, now, true, true)) {
            // The new identifier lets a status record be matched to this session and not to an
            // earlier one. Owner and generation are fixed here and compared on later polls.
            session_ = Uuid::random().string();
            owner_ = status_->owner;
            generation_ = status_->generation;
            armingAt_ = now;
            send("begin");
            trace("begin sent");
        } else {
            trace("wait may-begin phase=" + status_->phase);
        }
        return;
    }
    // This chain only logs the first condition that failed. What happens to the session is decided
    // below.
    if (free_) {
        trace("free (mouse button used)");
    } else if (!focusAllowed) {
        trace("wait focus " + focusText());
    } else if (!ready) {
        trace("wait native crop " + readinessText());
    } else if (!status_) {
        trace("wait plug-in status");
    } else {
        trace("wait not eligible mode=" + status_->inputMode + " message=" + status_->message);
    }
    // A missing record is judged by the last one that showed a source: while that showed this
    // session active, the session pauses through the grace instead of ending at once.
    const auto& pauseRecord = status_ ? status_ : lastSourceStatus_;
    if (free_) {
        finishSession();
    } else if (readinessGrace_.mayPause(pauseRecord, session_, owner_, generation_, focusIs(QuorInputFocus::State::blocked), uptime)) {
        // A pause keeps session_ and totals_, whereas finishSession() drops both.
        send("pause");
    } else {
        finishSession();
    }
}

// --- Ending, files, presentation ------------------------------------------------------------

void CropCompanionModel::finishSession() {
    readinessGrace_.reset();
    // Must come before session_ is cleared, since send() ignores an empty session and the request
    // carries its identifier and totals. For the same reason a second call writes nothing.
    send("end");
    session_.clear();
    totals_ = {0, 0, 0, 0};
    sequence_ = 0;
    lastSentTotals_.clear();
}

// Ends the session before giving the tool back, so "end" is written ahead of the close and the off
// intent. Key ownership is left alone on purpose: if the key is still down, its release must still
// be swallowed. With nothing running, no log line or closing file is written.
void CropCompanionModel::cancel() {
    if (holding() || pendingActivation_ || !lastTrace_.empty()) {
        log_.notice("crop ended moves-applied=%{public}ld moves-dropped=%{public}ld last=%{public}s",
                    {movesApplied_, movesDropped_, lastTrace_});
    }
    lastTrace_.clear();
    movesApplied_ = 0;
    movesDropped_ = 0;
    pendingActivation_.reset();
    finishSession();
    hold_.cancel();
    free_ = false;
    closeTool();
    updatePresentation();
}

bool CropCompanionModel::write(const std::string& name, const std::string& text) { return files_.write(name, text); }

void CropCompanionModel::writeClient(bool force) {
    const double now = Platform::current().clock.now();
    // The limit is slightly below 0.1 s because the idle poll also runs every 0.1 s. With the full
    // limit, a timer firing a little early would skip the write and leave the file unrefreshed for
    // about 0.2 s.
    if (!force && !wallClockWaitOver(now, lastClientAt_, kFileRefresh * (1 - PacedTimer::kEarlyShare))) return;
    lastClientAt_ = now;
    write("client", ExchangeText::lines({"v1", ExchangeText::shortest(now), enabled ? "enabled" : "disabled"}));
}

// Totals are cumulative within a session, so a request overwritten before it is read loses no
// motion. A "move" with changed totals is written at once; unchanged totals are repeated only
// after 0.1 s. sequence_ grows just for requests that get past this limit.
void CropCompanionModel::send(const std::string& phase) {
    if (session_.empty()) return;
    const double now = Platform::current().clock.now();
    const std::vector<double> totals(totals_.begin(), totals_.end());
    if (phase == "move" && totals == lastSentTotals_ && now - lastSendAt_ < kFileRefresh) return;
    ++sequence_;
    lastSendAt_ = now;
    lastSentTotals_ = totals;
    CropRequest request{generation_, session_, phase, sequence_, {totals_[0], totals_[1], totals_[2], totals_[3]}, owner_};
    write("request", request.text(now));
}

void CropCompanionModel::writeIntent(bool force) {
    if (!toolLease_) return;
    const double now = Platform::current().clock.now();
    const std::string mode = holding() ? (free_ ? "free" : "active") : "off";
    // The key includes the mode, so going from active to free is written immediately. An unchanged
    // key waits for the refresh interval.
    const std::string key =
        toolLease_->generation() + "/" + toolLease_->activation().string() + "/" + toolLease_->owner() + "/" + mode;
    if (!force && key == lastIntentKey_ && !wallClockWaitOver(now, lastIntentAt_, kFileRefresh)) return;
    lastIntentKey_ = key;
    lastIntentAt_ = now;
    write("intent", toolLease_->intent(mode, now));
}

// Both texts are built from the lease, so it is dropped last. A further call then does nothing.
void CropCompanionModel::closeTool() {
    if (!toolLease_) return;
    const double now = Platform::current().clock.now();
    write("close", toolLease_->close(now));
    write("intent", toolLease_->intent("off", now));
    toolLease_.reset();
    lastIntentKey_.clear();
}

// Drops a text equal to the previous one. At 60 polls a second, a steady "active" is thus logged
// once.
void CropCompanionModel::trace(const std::string& text) {
    if (text == lastTrace_) return;
    lastTrace_ = text;
    log_.notice("crop %{public}s", {text});
}

// Also runs on polls without a hold, which is how an expired notice leaves the banner. The pointer
// is pinned only while holding, in front and not in free crop, where the user needs it to drag the
// frame.
void CropCompanionModel::updatePresentation() {
    const double now = Platform::current().clock.now();
    lockedMode = hold_.locked();
    if (holding() && !free_ && foreground()) {
        anchor();
    } else {
        releasePointer();
    }
    const bool notice = !wallClockWaitOver(now, noticeAt_, noticeFor_);
    CropHoldBanner::Request request;
    request.visible = enabled && foreground() && (holding() || notice);
    request.locked = hold_.locked();
    request.free = free_;
    if (status_) request.angle = status_->exposure;
    request.key = keys_.binding().label();
    request.language = language;
    if (notice) request.notice = noticeMessage_;
    request.released = !holding() && !notice;
    banner_->update(request);
}

void CropCompanionModel::anchor() {
    // This runs on each refresh while holding, so an existing anchor has to be kept. Setting it
    // again would let the pin follow the pointer.
    if (pointer_.anchor()) return;
    // A newly created event reports the current pointer position. If none can be made, the next
    // refresh tries again.
    auto event = Platform::current().eventTaps.createEvent();
    if (!event) return;
    CompanionRuns::anchorPointer(pointer_, ownsCursorHold_, event->location());
}

void CropCompanionModel::releasePointer() { CompanionRuns::releasePointer(pointer_, ownsCursorHold_); }

}  // namespace kestrune
