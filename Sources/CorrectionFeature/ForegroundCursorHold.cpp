/*
 * Carries out on the platform what a CursorHoldController decides: the controller keeps the state
 * of the hold and calls back through its System functions to show the panel, move the pointer and
 * return the focus. begin() records the host and starts the controller, then a timer and
 * activation observers drive pulse(), which ticks it until it is no longer involved. State changes
 * are copied under a lock for readers on other threads. A hold that ended before the application
 * became active leaves a separate, shorter-lived watch for the late activation.
 */
#include "CorrectionFeature/ForegroundCursorHold.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/UserDefaults.hpp"

#include <cmath>

namespace kestrune {
namespace {

constexpr std::uint16_t kTabKey = 48;
constexpr std::uint16_t kGraveKey = 50;

PanelSettings holdPanelSettings() {
    PanelSettings settings;
    settings.title = "Kestrune cursor hold";
    settings.level = ForegroundCursorHold::kPanelLevel;
    // All Spaces, stationary, out of the window cycle, beside full-screen windows, auxiliary.
    settings.collectionBehavior = CollectionBehavior::canJoinAllSpaces | 0x10 | 0x40 | CollectionBehavior::fullScreenAuxiliary;
    settings.nonactivating = true;
    settings.hidesOnDeactivate = false;
    settings.canBecomeKey = true;
    settings.releasedWhenClosed = false;
    settings.opaque = false;
    settings.hasShadow = false;
    settings.movable = false;
    settings.ignoresMouseEvents = true;
    return settings;
}

// The screen of a global point (top-left origin), by its display bounds; else the main screen.
std::optional<ScreenInfo> screenHolding(Point point) {
    auto& windowServer = Platform::current().windowServer;
    for (const auto& screen : windowServer.screens()) {
        // A screen without known display bounds cannot match, so a point on it falls through to
        // the main screen.
        const auto bounds = screen.knownDisplayBounds();
        if (bounds && bounds->contains(point)) return screen;
    }
    return windowServer.mainScreen();
}

}  // namespace

ForegroundCursorHold& ForegroundCursorHold::shared() {
    // The instance must be owned by a shared_ptr: the timers and observers hold weak_from_this(),
    // and with an empty weak pointer their callbacks would do nothing.
    static SharedInstance<ForegroundCursorHold> instance;
    return instance.get([] { return std::make_shared<ForegroundCursorHold>(); });
}

ForegroundCursorHold::ForegroundCursorHold() {
    controller_ = std::make_unique<CursorHoldController>(liveSystem(), kEngageTimeout);
}

ForegroundCursorHold::~ForegroundCursorHold() {
    if (timer_) timer_->cancel();
    if (lateTimer_) lateTimer_->cancel();
}

bool ForegroundCursorHold::isEnabled() {
    auto stored = UserDefaults::standard().object(CursorHoldController::kPreferenceKey);
    const bool* value = stored ? stored->boolValue() : nullptr;
    return value ? *value : CursorHoldController::kDefaultEnabled;
}

bool ForegroundCursorHold::alive(const RunningApplicationPtr& application) {
    return application && !application->isTerminated();
}

// The functions may capture a plain `this` because the controller that holds them is a member. It
// is declared after panel_ and returnApp_, so it is destroyed before them.
CursorHoldController::System ForegroundCursorHold::liveSystem() {
    CursorHoldController::System system;
    system.showPanel = [this](Point point) { showPanel(point); };
    system.hidePanel = [this] {
        if (panel_) panel_->orderOut();
    };
    system.isAppActive = [] { return Platform::current().application.isActive(); };
    system.associate = [](bool attached) { return Platform::current().eventTaps.associateMouseAndPointer(attached); };
    system.warp = [](Point point) { return Platform::current().eventTaps.warpPointer(point); };
    system.returnFocus = [this] { giveFocusBack(); };
    system.uptime = [] { return Platform::current().clock.uptime(); };
    system.enabled = [] { return isEnabled(); };
    return system;
}

RunningApplicationPtr ForegroundCursorHold::effectiveFrontmost() const {
    // The main thread changes controller_ and returnApp_ without a lock, so other threads read
    // only the copies made by syncSnapshot(). A host that has quit during the hold no longer
    // counts, and the tracker answers instead.
    if (Platform::current().mainLoop.isMainThread()) {
        if (controller_->isInvolved() && alive(returnApp_)) return returnApp_;
    } else {
        std::lock_guard guard(snapshotLock_);
        if (snapshotInvolved_ && alive(snapshotApp_)) return snapshotApp_;
    }
    return FrontmostTracker::shared().application();
}

bool ForegroundCursorHold::begin(Point point, RunningApplicationPtr host) {
    if (controller_->isInvolved() || !isEnabled() || !host) return false;
    auto own = Platform::current().workspace.currentApplication();
    if (own && own->processIdentifier() == host->processIdentifier()) return false;
    // A watch left by the previous hold must stop first: it could take the activation this hold
    // asks for as the late one, hide the panel and hand the focus away.
    stopLateReturn();
    returnApp_ = std::move(host);
    controller_->begin(point);
    syncSnapshot();
    if (controller_->isInvolved()) startWatching();
    return controller_->isInvolved();
}

void ForegroundCursorHold::end(const std::string& reason) {
    controller_->end(reason);
    syncSnapshot();
    // The controller can stay involved after end(), for example while the pointer is not attached
    // yet. The timer then keeps running so that pulse() can finish the job.
    if (!controller_->isInvolved()) stopWatching();
}

bool ForegroundCursorHold::relay(const SessionEvent& event) {
    if (!controller_->isHolding() || !alive(returnApp_)) return false;
    SessionEvent copy = event;
    const bool command = (copy.flags() & SessionEventFlags::command) != 0;
    if (command && (copy.keyCode() == kTabKey || copy.keyCode() == kGraveKey)) {
        // The hold ends before the key goes on. Returning false leaves the original event with the
        // system, which does the switching.
        end("switch-window");
        return false;
    }
    // The tag lets an event tap that sees the copy tell it from a typed key.
    copy.setIntegerField(SessionEventField::sourceUserData, relayedEventTag);
    Platform::current().eventTaps.postToPid(returnApp_->processIdentifier(), copy);
    return true;
}

bool ForegroundCursorHold::isHolding() const { return controller_->isHolding(); }
bool ForegroundCursorHold::isInvolved() const { return controller_->isInvolved(); }

void ForegroundCursorHold::prepare() {
    if (panel_) return;
    auto screen = Platform::current().windowServer.mainScreen();
    // Without a main screen nothing is made here and showPanel() creates the panel later. The
    // frame is only a start, since showPanel() fits the panel to the anchor's screen.
    if (!screen) return;
    panel_ = Platform::current().panels.makePanel(screen->frame, holdPanelSettings());
}

void ForegroundCursorHold::showPanel(Point point) {
    auto screen = screenHolding(point);
    if (!screen) return;  // the hold ends "not-active" once the engage time-out passes
    if (!panel_) panel_ = Platform::current().panels.makePanel(screen->frame, holdPanelSettings());
    panel_->setFrameOrigin(screen->frame.origin);
    panel_->setContentSize(screen->frame.size);
    // Activation brings the application's windows forward, so they are quieted before it;
    // otherwise they could cover the host's view.
    quietedWindows_ = quiet(Platform::current().windowServer.ownWindows(), panel_->windowNumber());
    Platform::current().application.activate(true);
    // The activation may land later than this call, and a plain order to the front could leave the
    // panel behind the host's windows until then.
    panel_->orderFrontRegardless();
}

void ForegroundCursorHold::giveFocusBack() {
    auto& platform = Platform::current();
    if (alive(returnApp_)) {
        // An active application hands over at once. If the hold ended before activation, there is
        // no focus to return yet, so the late watch takes its own reference to the host. In the
        // remaining case the focus stays where it is.
        if (platform.application.isActive()) {
            returnApp_->activate(false);
        } else if (controller_->lastEndedBeforeActive()) {
            startLateReturn(returnApp_);
        }
    }
    returnApp_.reset();
    // The windows come back in every case, even when the host has quit.
    restore(quietedWindows_);
    quietedWindows_.clear();
}

void ForegroundCursorHold::startLateReturn(RunningApplicationPtr application) {
    stopLateReturn();
    auto& platform = Platform::current();
    lateReturnApp_ = std::move(application);
    lateReturn_.arm(platform.clock.uptime());
    log_.notice("cursor hold ended before activation (%{public}s); watching for a late activation",
                {controller_->lastEndReason()});
    std::weak_ptr<ForegroundCursorHold> weak = weak_from_this();
    // The notice gives a check as soon as the activation lands; the timer also gives one when no
    // notice comes, so the watch can run out.
    lateObserver_ = platform.notifications.addObserver(kApplicationDidBecomeActiveNotification, nullptr, DeliveryQueue::main, [weak](const Notification&) {
        if (auto self = weak.lock()) self->checkLateReturn();
    });
    lateTimer_ = platform.mainLoop.scheduleTimer(kLateCheckInterval, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) self->checkLateReturn();
    });
}

void ForegroundCursorHold::checkLateReturn() {
    auto& platform = Platform::current();
    // The start is worked back from the deadline: with a deadline at uptime 102.0 and a window of
    // 2.0 s it is 100.0, and a check at 100.35 logs 350 ms.
    const double started = lateReturn_.armedUntil() ? *lateReturn_.armedUntil() - lateReturn_.window() : 0;
    const double now = platform.clock.uptime();
    const bool active = platform.application.isActive();
    const bool clicking = platform.eventTaps.buttonState(EventStateSource::combinedSession, 0);
    const auto milliseconds = std::llround((now - started) * 1000);
    switch (lateReturn_.check(active, clicking, now)) {
        case LateActivationReturn::Decision::wait:
            return;
        case LateActivationReturn::Decision::returnFocus:
            if (panel_) panel_->orderOut();
            // The host is activated before stopLateReturn(), which drops lateReturnApp_.
            if (alive(lateReturnApp_)) lateReturnApp_->activate(false);
            log_.notice("late activation after %{public}ld ms: focus handed back", {milliseconds});
            stopLateReturn();
            return;
        case LateActivationReturn::Decision::stop:
            log_.notice("late activation watch stopped after %{public}ld ms (active=%{bool,public}d)", {milliseconds, active});
            stopLateReturn();
            return;
    }
}

void ForegroundCursorHold::stopLateReturn() {
    lateReturn_.disarm();
    lateReturnApp_.reset();
    if (lateTimer_) lateTimer_->cancel();
    lateTimer_.reset();
    lateObserver_.reset();
}

void ForegroundCursorHold::startWatching() {
    // A running timer means the observers are registered too; going on would add them twice and
    // pulse() would run more than once per notice.
    if (timer_) return;
    auto& platform = Platform::current();
    std::weak_ptr<ForegroundCursorHold> weak = weak_from_this();
    timer_ = platform.mainLoop.scheduleTimer(kWatchInterval, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) self->pulse();
    });
    // These notices run pulse() at once, instead of up to 0.1 s later at the next timer turn.
    for (const char* name : {kApplicationDidBecomeActiveNotification, kApplicationDidResignActiveNotification}) {
        observers_.push_back(platform.notifications.addObserver(name, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            if (auto self = weak.lock()) self->pulse();
        }));
    }
    observers_.push_back(platform.notifications.addObserver(kApplicationWillTerminateNotification, nullptr, DeliveryQueue::main, [weak](const Notification&) {
        if (auto self = weak.lock()) self->endNow();
    }));
}

void ForegroundCursorHold::stopWatching() {
    if (timer_) timer_->cancel();
    timer_.reset();
    observers_.clear();
}

void ForegroundCursorHold::pulse() {
    const auto before = controller_->state();
    controller_->tick();
    syncSnapshot();
    const auto after = controller_->state();
    if (after != before) {
        std::string suffix;
        // The delay is added only on entering the holding state: 0.1234 s becomes "
        // engaged-after-ms=123".
        if (after == CursorHoldController::State::holding && controller_->lastEngageDelay()) {
            suffix = " engaged-after-ms=" + std::to_string(std::llround(*controller_->lastEngageDelay() * 1000));
        }
        log_.notice("cursor hold %{public}s -> %{public}s %{public}s%{public}s",
                    {CursorHoldController::toString(before), CursorHoldController::toString(after),
                     controller_->lastEndReason(), suffix});
    }
    // The controller can end a hold by itself in tick(), with no call of end(), so the watch is
    // stopped here as well.
    if (!controller_->isInvolved()) stopWatching();
}

void ForegroundCursorHold::endNow() {
    controller_->end("quit");
    // At quit no later timer turn can be counted on, so the ticks run in a row. The limit keeps
    // the quit from hanging if the controller stays involved.
    for (int attempt = 0; attempt < 5 && controller_->isInvolved(); ++attempt) controller_->tick();
    syncSnapshot();
    stopWatching();
}

// Must follow each controller call that may start or end a hold. Both fields change under one
// lock, so a reader cannot pair a new flag with an old host.
void ForegroundCursorHold::syncSnapshot() {
    std::lock_guard guard(snapshotLock_);
    snapshotInvolved_ = controller_->isInvolved();
    snapshotApp_ = returnApp_;
}

}  // namespace kestrune
