/*
 * Runs one correction mode, exposure or white balance, by exchanging small files in a mode folder.
 * Each working poll reads the status record, asks for fresh readiness and focus samples, and then
 * moves the hold, the gesture and the banner on. The hold says whether the mode is wanted, while
 * the gesture is one segment of it and can end and begin again under the same hold. Packets leave
 * through send, and endings pass through finishSegment, apart from a failed write, which drops the
 * mode directly.
 */
#include "CorrectionFeature/CompanionModel.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/ScrubDoubleTapPreference.hpp"
#include "CorrectionCore/ScrubInputPolicy.hpp"
#include "CorrectionFeature/CompanionRuns.hpp"
#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/MaskPresentationController.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

// The companion whose mode was last pressed or locked from the application.
std::weak_ptr<CompanionModel>& activeModel() {
    // Weak, so remembering a companion does not keep it alive; lock gives null once it is gone.
    static std::weak_ptr<CompanionModel> model;
    return model;
}

// Another running copy of this application (same bundle identifier, another process).
bool anotherCopyRuns() {
    auto& platform = Platform::current();
    auto own = platform.workspace.currentApplication();
    // Without an identifier there is nothing to compare, which counts as no other copy and does
    // not stop the mode from being switched on.
    if (!own || !own->bundleIdentifier()) return false;
    for (const auto& app : platform.workspace.runningApplications(*own->bundleIdentifier())) {
        if (app->processIdentifier() != own->processIdentifier() && !app->isTerminated()) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<CompanionModel> CompanionModel::make(bool whiteBalance) {
    // Construction takes two steps because weak_from_this is still empty inside the constructor,
    // and create hands weak references to its callbacks.
    auto model = std::make_shared<CompanionModel>(whiteBalance);
    model->create();
    return model;
}

CompanionModel::CompanionModel(bool whiteBalance)
    : whiteBalance_(whiteBalance), root_(QuorNativeReadiness::modeFolder(whiteBalance, false)), files_(root_) {
    auto stored = UserDefaults::standard().string(kLanguageKey);
    languageCode_ = stored ? *stored : "en";
    banner_ = ExposureHoldBanner::make();
    bannerView_ = HoldBannerView::showing(banner_);
    inputFocus_ = QuorInputFocus::make();
}

CompanionModel::~CompanionModel() {
    if (tap_) tap_->invalidate();
}

void CompanionModel::create() {
    auto& platform = Platform::current();
    Files::createDirectory(root_);
    // The client file says disabled from the start, so an "enabled" left by an earlier run does
    // not stand. The folder has to exist before this write.
    writeClient(false);
    setMessage("off");
    std::weak_ptr<CompanionModel> weak = weak_from_this();
    observers_.push_back(platform.notifications.addObserver(kWillBegin, nullptr, DeliveryQueue::main, [weak](const Notification& note) {
        auto self = weak.lock();
        // announceBegin posts with the sender as the object, so a companion ignores its own
        // announcement and gives way to others.
        if (self && note.object != self.get()) self->cancelMode("other-correction");
    }));
    readiness_ = QuorNativeReadiness::make(whiteBalance_, false);
    // Samples are only stored here. Their age and their match with the current record are judged
    // when they are used, so a late answer does no harm.
    readiness_->didSample = [weak](const QuorNativeReadiness::Sample& sample) {
        if (auto self = weak.lock()) self->nativeSample_ = sample;
    };
    inputFocus_->didSample = [weak](const QuorInputFocus::Sample& sample) {
        if (auto self = weak.lock()) self->focusSample_ = sample;
    };
    pacePolls();
    observers_.push_back(platform.workspaceNotifications.addObserver(kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main,
                                                                     [weak](const Notification&) {
                                                                         auto self = weak.lock();
                                                                         // Locking from the application brings the host
                                                                         // forward, and other activations may arrive
                                                                         // meanwhile; within the grace time they do not end
                                                                         // the mode.
                                                                         if (self && !self->lightroomFrontmost() &&
                                                                             self->hostGraceOver()) {
                                                                             self->cancelMode("foreground");
                                                                         }
                                                                     }));
    observers_.push_back(platform.notifications.addObserver(kApplicationWillTerminateNotification, nullptr, DeliveryQueue::main,
                                                            [weak](const Notification&) {
                                                                if (auto self = weak.lock()) self->shutdown();
                                                            }));
    observers_.push_back(platform.workspaceNotifications.addObserver(kWorkspaceWillSleep, nullptr, DeliveryQueue::main,
                                                                     [weak](const Notification&) {
                                                                         if (auto self = weak.lock()) self->setEnabled(false);
                                                                     }));
    gestureMonitor_ = platform.eventTaps.addGlobalMonitor(kTrackpadMask, [weak](const SessionEvent&) {
        auto self = weak.lock();
        // A trackpad gesture made in the host during a hold belongs to the host, so the mode steps
        // aside.
        if (self && self->enabled && self->hold_.held() && self->lightroomFrontmost()) self->cancelMode("native-gesture");
    });
}

// --- Settings -------------------------------------------------------------------------------

void CompanionModel::setUnitsPerEV(double units) {
    objectWillChange().send();
    unitsPerEV_ = units;
}

void CompanionModel::setLanguageCode(const std::string& code) {
    objectWillChange().send();
    languageCode_ = code;
    UserDefaults::standard().set(kLanguageKey, PlistValue(code));
    syncPresentation();
}

QuorLanguage CompanionModel::language() const {
    // A stored code that is not a known language falls back to English, while languageCode_ keeps
    // the text as stored.
    return QuorLanguage::fromRawValue(languageCode_).value_or(QuorLanguage::english());
}

void CompanionModel::setMessage(const std::string& key) {
    // The poll sets the same message ten times a second: its text is looked up again only when the
    // key, the language or the activation key changed.
    if (!messageText_ || messageKey_ != key || messageLanguage_ != languageCode_ || !(messageBinding_ == keys_.binding())) {
        messageKey_ = key;
        messageLanguage_ = languageCode_;
        messageBinding_ = keys_.binding();
        messageText_ = language().text(key, keys_.binding().label());
    }
    message = *messageText_;
}

void CompanionModel::setEnabled(bool on) {
    auto& platform = Platform::current();
    if (on == enabled.get()) return;
    if (!on) {
        // Cancelling comes first, so the segment's last packet is written before the client file
        // says disabled.
        cancelMode("disabled");
        enabled = false;
        writeClient(false);
        setMessage("off");
        // While the activation key is still owned the tap stays, so that its release can be seen.
        // The poll removes the tap if that release gets lost.
        if (!keys_.ownedKey()) removeTap();
        return;
    }
    if (anotherCopyRuns()) {
        // Two copies would fight over the same mode folder and taps: this one stays off.
        log_.error("correction not switched on: another copy of the application is running");
        setMessage("off");
        return;
    }
    // enabled turns true only after this check and the tap have both succeeded; an early return
    // leaves the mode off with a message that tells why.
    if (!platform.accessibility.isProcessTrusted()) {
        setMessage("ax");
        return;
    }
    // A tap kept from an earlier switch-off, because its key was still down, is used again rather
    // than doubled.
    if (!tap_) {
        auto tap = CompanionRuns::sessionTap(kTapMask, weak_from_this(), &CompanionModel::handle, &CompanionModel::pacePolls);
        if (!tap) {
            setMessage("tap");
            return;
        }
        tap_ = tap;
        tap_->setEnabled(true);
        EventTapWatchdog::shared().registerTap(tap_);
    }
    banner_->prepare();
    enabled = true;
    writeClient(true);
    lastClientWrite_ = platform.clock.now();
}

void CompanionModel::setActivationKey(const ScrubActivationKey& key) {
    if (key == keys_.binding()) return;
    // The hold ends under the old key before the binding changes; otherwise it would wait for the
    // release of a key that no longer belongs to it.
    cancelMode("key-rebound");
    keys_.rebind(key);
    setMessage(enabled ? "ready" : "off");
    syncPresentation();
}

void CompanionModel::announceBegin() {
    auto& platform = Platform::current();
    platform.notifications.post(kWillBegin, this);
    // The last active companion is also cancelled directly, besides the notification, before this
    // one takes its place.
    auto previous = activeModel().lock();
    if (previous && previous.get() != this) previous->cancelMode("other-correction");
    activeModel() = weak_from_this();
}

void CompanionModel::toggleLockedMode() {
    if (!enabled) return;
    announceBegin();
    const bool wasLocked = hold_.locked();
    // When no fresh record is at hand, the last one that named a catalog serves as the context, so
    // a short gap in the status files need not refuse the lock.
    const auto& context = currentStatus_ ? currentStatus_ : lastContext_;
    if (!hold_.toggleLock(context)) {
        setMessage("noConnection");
        return;
    }
    // Locking and unlocking both close the running segment as cancelled; a locked mode then begins
    // a new one from the poll.
    finishSegment(true);
    if (!wasLocked) {
        auto& platform = Platform::current();
        // The grace time starts before the host is activated, since until it comes forward the
        // poll would take the foreground as lost.
        waitingForHostSince_ = platform.clock.now();
        auto running = platform.workspace.runningApplications(correction::LightroomLabels::kBundleIdentifier);
        if (!running.empty()) running.front()->activate(true);
    }
    syncPresentation();
    // The hold may just have started or ended, which changes the spacing the timer needs.
    pacePolls();
}

void CompanionModel::shutdown() {
    // The mode is cancelled while the files can still be written; stopping the tap and timer comes
    // later. Unlike switching off, quitting removes the tap even when a key is owned.
    cancelMode("quit");
    releasePointer();
    enabled = false;
    writeClient(false);
    removeTap();
    MaskPresentationController::shared().finish(maskPresentationClient_);
    timer_.stop();
    gestureMonitor_.reset();
}

// --- Conditions -----------------------------------------------------------------------------

RunningApplicationPtr CompanionModel::frontmost() const { return ForegroundCursorHold::shared().effectiveFrontmost(); }

bool CompanionModel::lightroomFrontmost() const { return correction::LightroomLabels::isLightroom(frontmost()); }

bool CompanionModel::hostGraceOver() const {
    // No wait in progress counts as over, so outside a lock's start a lost foreground ends the
    // mode at once.
    return !waitingForHostSince_ || wallClockWaitOver(Platform::current().clock.now(), *waitingForHostSince_, kHostGrace);
}

bool CompanionModel::keyPhysicallyDown() const {
    // The owned key goes before the binding: the question is whether the key that was actually
    // pressed is still down.
    const std::uint16_t key = keys_.ownedKey().value_or(keys_.binding().keyCode);
    return Platform::current().eventTaps.keyState(EventStateSource::hidSystem, key);
}

bool CompanionModel::shortcutReleased() const {
    return !ScrubInputPolicy::hasShortcutModifier(Platform::current().eventTaps.flagsState(EventStateSource::hidSystem));
}

bool CompanionModel::navigationReleased() const {
    auto& taps = Platform::current().eventTaps;
    for (auto key : ScrubInputPolicy::navigationKeys) {
        if (taps.keyState(EventStateSource::hidSystem, static_cast<std::uint16_t>(key))) return false;
    }
    // The first three mouse buttons count too, so a segment does not begin in the middle of a
    // click or drag.
    for (std::uint32_t button : {0u, 1u, 2u}) {
        if (taps.buttonState(EventStateSource::hidSystem, button)) return false;
    }
    return true;
}

bool CompanionModel::focusIs(QuorInputFocus::State state) const {
    // Without a sample the answer is no for every state: an unknown focus neither permits input
    // nor cancels the mode as blocked. The same holds for a sample of another process or one that
    // is too old.
    if (!focusSample_) return false;
    auto front = frontmost();
    if (!front || front->processIdentifier() != focusSample_->pid) return false;
    return Platform::current().clock.uptime() - focusSample_->time <= kFocusFreshness && focusSample_->state == state;
}

bool CompanionModel::nativeReady() const {
    if (!currentStatus_ || !nativeSample_) return false;
    // A sample counts only for the photo and run of the current record; one taken for the previous
    // photo would open input too early.
    if (nativeSample_->owner != currentStatus_->owner || nativeSample_->generation != currentStatus_->generation) return false;
    // Suspending a segment moves this limit to the present, so an "enabled" seen before the
    // suspension cannot start the next segment; a newer sample has to arrive.
    if (nativeSample_->observedAt < nativeNotBefore_) return false;
    return Platform::current().clock.uptime() - nativeSample_->observedAt <= kReadinessFreshness &&
           nativeSample_->state == QuorNativeReadiness::State::enabled;
}

bool CompanionModel::inputReady() const {
    // A locked mode needs no key. Otherwise the hold's own record of the key and the hardware must
    // agree, which covers a release whose event was missed.
    return nativeReady() && focusIs(QuorInputFocus::State::allowed) &&
           (hold_.locked() || (hold_.keyIsDown() && keyPhysicallyDown())) && shortcutReleased();
}

// --- The poll -------------------------------------------------------------------------------

void CompanionModel::forgetOwnedKey() {
    keys_.recoverRelease();
    hardwareLostAt_.reset();
}

bool CompanionModel::idle() const {
    // All three must be at rest: an owned key alone keeps the polls fast, because its lost release
    // is timed by them.
    return !hold_.held() && gesture_.phase() == ScrubGesture::Phase::idle && !keys_.ownedKey();
}

void CompanionModel::pacePolls() {
    CompanionRuns::pace(timer_, idle() ? kIdleSpacing : kPollInterval, weak_from_this(), &CompanionModel::poll, &CompanionModel::pacePolls);
}

void CompanionModel::poll() {
    auto& platform = Platform::current();
    // Uptime measures samples and key waits, which a clock change must not disturb; the status
    // record is judged by wall time because its stamp is in Unix seconds.
    const double uptime = platform.clock.uptime();
    if (CompanionRuns::skipsIdlePoll(idle(), uptime, kIdleSpacing, lastIdlePoll_)) return;
    currentStatus_ = ScrubStatus::read(root_, platform.clock.now());
    exposure = currentStatus_ ? currentStatus_->exposure : std::nullopt;
    if (currentStatus_) {
        // These two outlive the record: they bridge moments when the status is missing or names no
        // catalog or scope.
        if (currentStatus_->catalogScope != "-") lastContext_ = currentStatus_;
        if (currentStatus_->scopeKind != "none") lastScopeKind_ = currentStatus_->scopeKind;
    }
    // True once an owned key has read as up for longer than kLostKeyUp. A single reading as down
    // clears the timer, so a brief false "up" does not count as a release.
    auto watchLostKey = [&] {
        if (!keys_.ownedKey() || keyPhysicallyDown()) {
            hardwareLostAt_.reset();
            return false;
        }
        if (!hardwareLostAt_) hardwareLostAt_ = uptime;
        return uptime - *hardwareLostAt_ > kLostKeyUp;
    };
    if (!enabled) {
        // Switched off with the key still down, the tap was left in place; this finishes that
        // removal when the release event never came.
        if (keys_.ownedKey() && watchLostKey()) {
            forgetOwnedKey();
            removeTap();
        }
        syncPresentation();
        return;
    }
    // The wait is shortened by the timer's early share. A poll that comes slightly early would
    // otherwise leave the heartbeat to the following poll.
    if (wallClockWaitOver(platform.clock.now(), lastClientWrite_, kClientHeartbeat * (1 - PacedTimer::kEarlyShare))) {
        writeClient(true);
        lastClientWrite_ = platform.clock.now();
    }
    if (auto front = frontmost(); correction::LightroomLabels::isLightroom(front)) {
        inputFocus_->request(front->processIdentifier());
        // Readiness is asked for only in the phases whose records must name a photo; a blocked or
        // error record may have "-" as its owner.
        if (currentStatus_ && (currentStatus_->phase == "ready" || currentStatus_->phase == "active" ||
                               currentStatus_->phase == "paused")) {
            readiness_->request(currentStatus_->owner, currentStatus_->generation);
        }
    }
    if (!hold_.held()) {
        if (watchLostKey()) forgetOwnedKey();
        setMessage(currentStatus_ ? "ready" : "noConnection");
        syncPresentation();
        return;
    }
    // The steps sit in a lambda so that each early return still reaches syncPresentation below.
    [&] {
        if (!lightroomFrontmost()) {
            if (hostGraceOver()) cancelMode("foreground");
            return;
        }
        // Once the host has been in front the grace time is spent, and leaving it again ends the
        // mode at once.
        waitingForHostSince_.reset();
        if (hold_.keyIsDown()) {
            if (keyPhysicallyDown()) {
                hardwareLostAt_.reset();
            } else {
                if (!hardwareLostAt_) hardwareLostAt_ = uptime;
                if (uptime - *hardwareLostAt_ > kLostKeyUp) {
                    log_.info("missing W release recovered");
                    // The release goes to the hold first, as the lines below depend on what is
                    // left of it: it may be locked, or still held for another reason. With a lock
                    // the white-balance axis stays; without one the next press chooses afresh.
                    hold_.release(platform.clock.now());
                    forgetOwnedKey();
                    if (whiteBalance_ && !hold_.locked()) finishSegment(true);
                    wbMotion_.activationKeyReleased(hold_.locked());
                    writeAxisLease();
                    if (!hold_.held()) {
                        finishSegment(true);
                        return;
                    }
                }
            }
        } else {
            hardwareLostAt_.reset();
        }
        // The hold judges the record before anything is sent, so a segment does not go on under a
        // host state that has ended the mode.
        if (!hold_.observe(currentStatus_)) {
            finishSegment(true);
            log_.info("mode ended: host/catalog/error");
            return;
        }
        if (focusIs(QuorInputFocus::State::blocked)) {
            cancelMode("text-or-dialog");
            return;
        }
        if (ScrubInputPolicy::incompatibleContext(currentStatus_)) {
            cancelMode("native-tool");
            return;
        }
        const bool ready = inputReady();
        if (gesture_.phase() == ScrubGesture::Phase::idle) {
            beginIfReady();
            return;
        }
        // Noted now because observe can move the gesture from arming to active, and the anchor
        // below is set on that change.
        const bool wasArming = gesture_.phase() == ScrubGesture::Phase::arming;
        if (!currentStatus_ || !currentStatus_->inputEligible() || !gesture_.observe(currentStatus_, platform.clock.now())) {
            log_.info("segment suspended phase=%{public}s mode=%{public}s",
                      {currentStatus_ ? currentStatus_->phase : std::string("missing"),
                       currentStatus_ ? currentStatus_->inputMode : std::string("missing")});
            finishSegment(true);
            // From here on an older readiness sample no longer counts, so the segment cannot
            // restart on the state that preceded the suspension.
            nativeNotBefore_ = uptime;
            setMessage("waiting");
            return;
        }
        if (!ready) {
            if (!readinessLostAt_) readinessLostAt_ = uptime;
            // A fresh "disabled" for this very photo and run ends the segment at once. A stale or
            // missing sample, or a lost focus, is only tolerated for kReadinessLossTolerated.
            const bool plainlyDisabled = nativeSample_ && nativeSample_->owner == currentStatus_->owner &&
                                         nativeSample_->generation == currentStatus_->generation &&
                                         uptime - nativeSample_->observedAt <= kReadinessFreshness &&
                                         nativeSample_->state == QuorNativeReadiness::State::disabled;
            if (plainlyDisabled || uptime - *readinessLostAt_ > kReadinessLossTolerated) {
                finishSegment(true);
                nativeNotBefore_ = uptime;
                setMessage("waiting");
                return;
            }
            // During the tolerated gap the segment lives on and packets still go out below; only
            // the motion stops.
            gesture_.pauseMotion();
        } else {
            readinessLostAt_.reset();
            if (gesture_.motionPaused() && gesture_.resumeMotion()) {
                // Travel gathered towards an axis choice before the pause is dropped, so it does
                // not add to the motion after it.
                if (whiteBalance_) wbMotion_.discardPendingMovement();
                setAnchor();
            }
        }
        if (wasArming && gesture_.phase() == ScrubGesture::Phase::active && !gesture_.motionPaused()) setAnchor();
        send(false, false);
        setMessage(gesture_.motionPaused() ? "waiting" : "active");
    }();
    syncPresentation();
}

void CompanionModel::beginIfReady() {
    if (gesture_.phase() != ScrubGesture::Phase::idle || !hold_.held()) return;
    // A white-balance segment has to know its axis first, so it waits here until the motion has
    // chosen one.
    if (whiteBalance_ && wbMotion_.selection() == WhiteBalanceMotion::Selection::undecided) return;
    auto& platform = Platform::current();
    const bool ready = nativeReady() && focusIs(QuorInputFocus::State::allowed);
    // Keys, buttons and modifiers are passed on apart from readiness, so the hold can weigh the
    // two conditions separately.
    const bool settled = navigationReleased() && shortcutReleased() && (hold_.locked() || (hold_.keyIsDown() && keyPhysicallyDown()));
    if (currentStatus_ && hold_.mayBegin(currentStatus_, platform.clock.now(), ready, settled)) {
        if (!gesture_.begin(*currentStatus_, platform.clock.now())) return;
        wbMotion_.discardPendingMovement();
        tintTotal_ = 0;
        log_.info("mode begin accepted locked=%{bool}d", {hold_.locked()});
        // The first packet goes out at once rather than with the next poll.
        send(false, false);
        return;
    }
    setMessage(currentStatus_ && currentStatus_->message == "Open Develop" ? "library" : "waiting");
}

// --- Sending and ending ---------------------------------------------------------------------

bool CompanionModel::write(const std::string& name, const std::string& text) { return files_.write(name, text); }

void CompanionModel::send(bool ending, bool cancelled) {
    const double now = Platform::current().clock.now();
    auto packet = gesture_.packet(now, ending, cancelled);
    if (!packet) return;
    writeAxisLease();
    bool written = true;
    // The tint file goes first, and "request" follows only if it was written, so a new request
    // never stands without its tint.
    if (whiteBalance_) written = write("request-tint", ScrubGesture::tintPacket(*packet, tintTotal_));
    if (written) written = write("request", *packet);
    if (!written) dropMode();
}

void CompanionModel::dropMode() {
    // Ends everything without a closing packet. Going through finishSegment would call send again,
    // and with a folder that cannot be written that leads straight back here.
    hold_.cancel();
    gesture_.finish();
    releasePointer();
    syncPresentation();
    setMessage("noConnection");
}

void CompanionModel::finishSegment(bool cancelled) {
    // Exactly one of the two flags is set. The packet must be made before the gesture is finished,
    // because it is composed from the gesture's state.
    if (gesture_.phase() != ScrubGesture::Phase::idle) send(!cancelled, cancelled);
    gesture_.finish();
    // A hold that goes on keeps its chosen axis for the next segment; only its undecided travel is
    // dropped. Without a hold the axis is forgotten.
    if (!hold_.held()) {
        wbMotion_.release();
    } else {
        wbMotion_.discardPendingMovement();
    }
    tintTotal_ = 0;
    readinessLostAt_.reset();
    syncPresentation();
}

void CompanionModel::cancelMode(const std::string& reason) {
    if (hold_.held()) log_.info("mode ended: %{public}s", {reason});
    // The hold goes before finishSegment, which reads it to decide whether the axis is released.
    // With nothing held or running, the call logs nothing and sends no packet.
    hold_.cancel();
    finishSegment(true);
    hardwareLostAt_.reset();
    syncPresentation();
}

void CompanionModel::waitForNavigation(bool requireNewOwner) {
    auto& platform = Platform::current();
    log_.info("navigation suspend physical=%{bool}d hid=%{bool}d locked=%{bool}d changedOwner=%{bool}d",
              {hold_.keyIsDown(), keyPhysicallyDown(), hold_.locked(), requireNewOwner});
    // The hold itself survives a change of photo: it is told which owner it leaves and whether a
    // different one is required, while the segment is cancelled.
    hold_.navigate(currentStatus_ ? std::optional<std::string>(currentStatus_->owner) : std::nullopt, platform.clock.now(),
                   requireNewOwner);
    finishSegment(true);
    nativeNotBefore_ = platform.clock.uptime();
    setMessage("waiting");
}

void CompanionModel::writeClient(bool on) {
    // This must come before the text is composed: both functions build their text in fileText_,
    // and a later call would overwrite the heartbeat.
    writeAxisLease();
    // The heartbeat's text is composed in a kept buffer: no line list or number text is built for it.
    auto& text = fileText_;
    text.assign("v1\n");
    ExchangeText::appendFixed(text, Platform::current().clock.now(), 6);
    text.append(on ? "\nenabled\n" : "\ndisabled\n");
    if (!write("client", text)) setMessage("noConnection");
}

void CompanionModel::writeAxisLease() {
    // The lease names the run it belongs to, so without a current record there is nothing valid to
    // write.
    if (!whiteBalance_ || !currentStatus_) return;
    auto& text = fileText_;
    text.assign("v1\n");
    text.append(currentStatus_->generation);
    text.push_back('\n');
    ExchangeText::appendFixed(text, Platform::current().clock.now(), 6);
    text.push_back('\n');
    text.append(WhiteBalanceMotion::toString(wbMotion_.selection()));
    text.push_back('\n');
    write("axis", text);
}

// --- Presentation ---------------------------------------------------------------------------

void CompanionModel::syncPresentation() {
    auto& platform = Platform::current();
    const bool shown = enabled && hold_.held() && lightroomFrontmost();
    const bool active = gesture_.phase() == ScrubGesture::Phase::active;
    // The gesture's owner and generation are given only while it is active; in other phases the
    // intent has the record alone to go by.
    auto context = maskPresentationIntent_.update(shown, currentStatus_, active ? std::optional<std::string>(gesture_.owner()) : std::nullopt,
                                                  active ? std::optional<std::string>(gesture_.generation()) : std::nullopt,
                                                  platform.clock.uptime());
    std::optional<MaskPresentationController::Context> wish;
    if (context) wish = MaskPresentationController::Context{root_, context->owner, context->generation};
    MaskPresentationController::shared().update(maskPresentationClient_, wish);
    if (shown) {
        // Repeating this with every refresh is harmless, as an anchor already set is kept.
        setAnchor();
    } else {
        releasePointer();
    }
    lockedMode = hold_.locked();
    ExposureHoldBanner::Request request;
    request.held = shown;
    request.locked = hold_.locked();
    // The value is shown only for the photo the segment works on; after a switch the record could
    // already carry another photo's exposure.
    if (gesture_.phase() != ScrubGesture::Phase::idle && currentStatus_ && currentStatus_->owner == gesture_.owner()) {
        request.exposure = exposure.get();
    }
    request.local = lastScopeKind_ == "mask";
    request.language = language();
    request.activationKeyLabel = keys_.binding().label();
    request.whiteBalance = whiteBalance_;
    if (whiteBalance_ && currentStatus_) {
        // The module's message changes only with its values: it is parsed again only then.
        if (readoutMessage_ != currentStatus_->message) {
            readoutMessage_ = currentStatus_->message;
            readout_ = WhiteBalanceReadout::parse(currentStatus_->message);
        }
        request.whiteBalanceValues = readout_;
    }
    request.crossMode = crossMode_;
    request.selectedAxis = wbMotion_.selection();
    request.released = !hold_.held();
    banner_->update(request);
}

void CompanionModel::setAnchor() {
    // The first position stays the anchor until releasePointer, so later refreshes do not shift it
    // along with the pointer.
    if (pointer_.anchor()) return;
    auto location = Platform::current().windowServer.pointerLocation();
    if (!location) return;
    CompanionRuns::anchorPointer(pointer_, ownsCursorHold_, *location);
}

void CompanionModel::releasePointer() { CompanionRuns::releasePointer(pointer_, ownsCursorHold_); }

void CompanionModel::removeTap() {
    if (!tap_) return;
    tap_->setEnabled(false);
    tap_->invalidate();
    // setEnabled looks at this pointer to decide whether a new tap is needed, so an invalidated
    // one must not stay in it.
    tap_.reset();
}

}  // namespace kestrune
