/*
 * Drives first-run setup as one repeated step: tick captures the connection, brings the issue,
 * install, enable and close-request state up to date, acts on it where it may, and publishes the
 * resulting guidance. The timer, application launches and exits, user actions and the answer to an
 * enable all end in tick, so the decisions are made there and the other methods feed it. A close
 * request links two steps: perform records it and asks Lightroom to quit, and a tick that finds
 * Lightroom gone installs if needed and, unless that failed, reopens it.
 */
#include "Kestrune/Setup/FirstRunAutopilot.hpp"

#include "Kestrune/EventMonitor/EventTapHealth.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

namespace kestrune {

namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;
using Install = FirstRunContext::Install;
using Enable = FirstRunContext::PluginEnable;

// Long before any time the clock reports.
constexpr double kDistantPast = -62135596800.0;

// A failed install answers false, which holds back both further automatic attempts and the
// reopening of Lightroom. The failure is lifted by the installNow action, or by tick once neither
// a plug-in issue nor an earlier plug-in remains.
bool installIdleOrInstalled(const Install& install) {
    return install.kind == Install::Kind::idle || install.kind == Install::Kind::installed;
}

// Compares first because assigning is what publishes: without the test, observers would be told of
// a change on every tick.
template <class T>
void publishIfChanged(PublishedValue<T>& published, T value) {
    if (!(published.get() == value)) published = std::move(value);
}

}  // namespace

FirstRunAutopilot& FirstRunAutopilot::shared() {
    static SharedInstance<FirstRunAutopilot> instance;
    return instance.get([] { return std::make_shared<FirstRunAutopilot>(FirstRunEnvironment::live()); });
}

// The distant past makes the first tick, notice refresh and tap retry due at once. Only `now` gets
// a default here; tick calls the other operations without testing them, so the environment must
// supply them.
FirstRunAutopilot::FirstRunAutopilot(FirstRunEnvironment environment)
    : env(std::move(environment)), lastTickAt_(kDistantPast), lastNoticesAt_(kDistantPast), lastRetryAt_(kDistantPast) {
    if (!env.now) env.now = FirstRunEnvironment::defaultNow;
    issueSince_ = env.now();
}

FirstRunAutopilot::~FirstRunAutopilot() {
    *alive_ = false;
    if (timer_) timer_->cancel();
}

// The timer doubles as the started flag, so a second call does nothing. Callbacks hold a weak
// pointer to alive_ and do nothing once the object, and alive_ with it, is gone.
void FirstRunAutopilot::start() {
    if (timer_) return;
    auto& platform = Platform::current();
    std::weak_ptr<bool> alive = alive_;
    timer_ = platform.mainLoop.scheduleTimer(kTickInterval, true, RunLoopMode::defaultMode, [this, alive] {
        if (!alive.expired()) tick(false);
    });
    // The observers do not filter by application: any launch or exit forces a check, so Lightroom
    // closing is acted on without waiting for the next timer tick.
    for (const char* name : {kWorkspaceDidLaunchApplication, kWorkspaceDidTerminateApplication}) {
        observers_.push_back(platform.workspaceNotifications.addObserver(
            name, nullptr, DeliveryQueue::main, [this, alive](const Notification&) {
                if (!alive.expired()) tick(true);
            }));
    }
    tick(true);
}

// Joins the three facts with bars; with no required version the middle part is empty, as in
// "issue||true". A change in any of them gives a new key and so permits a new automatic attempt.
std::string FirstRunAutopilot::attemptKey(const ConnectionSnapshot& snapshot, bool legacy) const {
    return std::string(toString(snapshot.issue())) + "|" + snapshot.requiredPluginVersion.value_or("") + "|" +
           (legacy ? "true" : "false");
}

// Copies the machine's present state, so it has to be called again after install_ or enable_
// changes; tick does that after starting an enable.
FirstRunContext FirstRunAutopilot::context(const ConnectionSnapshot& snapshot, double now, bool legacy) const {
    FirstRunContext context;
    context.now = now;
    context.issueSince = issueSince_;
    if (snapshot.lightroomRunning) context.lightroomLaunchedAt = env.lightroomLaunchDate();
    context.pluginInstalledAt = env.pluginInstalledAt();
    context.enable = enable_;
    context.install = install_;
    context.closeRequestedAt = closeRequestedAt_;
    context.tapFailed = env.tapFailed();
    context.legacyPluginPresent = legacy;
    if (snapshot.issue() == Issue::waitingForPlugin && automaticReloadDelay) context.reloadDelay = automaticReloadDelay();
    return context;
}

void FirstRunAutopilot::tick(bool force) {
    double now = env.now();
    if (!force) {
        const Level level = guidance->level;
        // A pending close request or a visible settings window keeps the checks at the full 2 s
        // pace. Otherwise, with the last full check at 100 s, ticks at 102 to 112 s return here
        // unless the heartbeat is lost.
        if ((level == Level::ready || level == Level::idle) && !closeRequestedAt_ && !env.settingsVisible()) {
            if (!wallClockWaitOver(now, lastTickAt_, kQuietInterval) && !env.heartbeatLost()) return;
        }
    }

    lastTickAt_ = now;
    ConnectionSnapshot current = env.capture();
    const Issue issue = current.issue();
    // A new issue restarts its clock and allows one more automatic enable. enableInFlight_ is left
    // alone, because an enable already running still has to answer.
    if (!lastIssue_ || *lastIssue_ != issue) {
        lastIssue_ = issue;
        issueSince_ = now;
        enable_ = Enable::idle();
        autoEnableTried_ = false;
    }
    if (current.lightroomRunning && install_.kind == Install::Kind::installed) install_ = Install::idle();
    // A clock set back leaves a close request its full time from now rather than from a moment
    // that now lies ahead.
    if (closeRequestedAt_ && *closeRequestedAt_ > now) closeRequestedAt_ = now;
    // A request made at 1000 s still stands at 1600 s and lapses on the first check after that, so
    // Lightroom quitting much later is not reopened unexpectedly.
    if (closeRequestedAt_ && now - *closeRequestedAt_ > kCloseExpiry) {
        closeRequestedAt_.reset();
        reopenAfterClose_ = false;
    }
    const bool legacy = env.legacyPluginPresent();
    const bool pluginIssue = issue == Issue::pluginMissing || issue == Issue::pluginOutdated;
    if (!legacy && !pluginIssue) {
        if (install_.kind == Install::Kind::failed) install_ = Install::idle();
        // With nothing left to install, the record of attempts is dropped, so the same issue can
        // be tried again should it come back.
        attempted_.clear();
    }
    bool granted = current.accessibilityGranted;

    if (closeRequestedAt_ && !current.lightroomRunning) {
        // Lightroom has closed after we asked it to.
        const bool reopen = reopenAfterClose_;
        closeRequestedAt_.reset();
        reopenAfterClose_ = false;
        if (pluginIssue || legacy) runInstall(current, pluginIssue);
        // After a failed install Lightroom stays closed and the guidance shows the failure. The
        // capture that follows is needed because the install may have changed what the first one
        // saw.
        if (reopen && installIdleOrInstalled(install_)) env.openLightroom();
        current = env.capture();
        granted = current.accessibilityGranted;
        now = env.now();
    } else if (!closeRequestedAt_ && !current.lightroomRunning && (pluginIssue || legacy) &&
               installIdleOrInstalled(install_)) {
        // One attempt per issue, required version and earlier plug-in.
        if (attempted_.insert(attemptKey(current, legacy)).second) {
            runInstall(current, pluginIssue);
            current = env.capture();
            granted = current.accessibilityGranted;
            now = env.now();
        }
    }

    // The flag is cleared first so that the return happens once for each time the user was sent to
    // the Accessibility settings.
    if (steppedAside_ && granted) {
        steppedAside_ = false;
        env.returnToApp();
    }
    if (EventTapHealth::clickTapFailed() && granted && wallClockWaitOver(now, lastRetryAt_, kRetryInterval)) {
        lastRetryAt_ = now;
        if (retryClickTap) retryClickTap();
    }

    FirstRunContext facts = context(current, now, legacy);
    FirstRunGuidance next = FirstRunGuidance::make(current, facts);
    if (current.issue() == Issue::waitingForPlugin && next.level == Level::attention && enable_ == Enable::idle() &&
        !autoEnableTried_ && !enableInFlight_ && !closeRequestedAt_ && env.lightroomFrontmost() &&
        (!permitsAutomaticPluginReload || permitsAutomaticPluginReload())) {
        // Set before the start, so the tick that follows the answer cannot begin a second
        // automatic enable for the same issue. The guidance is then made again, because enable_
        // has just become running.
        autoEnableTried_ = true;
        startEnable(false);
        facts = context(current, now, legacy);
        next = FirstRunGuidance::make(current, facts);
    }

    publishIfChanged(guidance, std::move(next));
    publishIfChanged(snapshot, std::optional<ConnectionSnapshot>(current));
    lastChecked = std::optional<double>(now);
    publishIfChanged(pluginInstalledAt, facts.pluginInstalledAt);

    refreshNotices(now, force, granted);
}

void FirstRunAutopilot::runInstall(const ConnectionSnapshot& current, bool pluginIssue) {
    // Errors never leave the autopilot: they become the failed state the guidance explains.
    const std::optional<SetupError> error = pluginIssue ? env.install(current.lightroomVersion) : env.retireLegacy();
    install_ = error ? Install::failed(FirstRunFailure::classify(*error)) : Install::installed();
}

void FirstRunAutopilot::startEnable(bool userStarted) {
    if (enableInFlight_) return;
    // Until the completion runs, further calls return at once and canReloadPlugin stays false, so
    // every path of env.enablePlugin has to answer. Only the first answer counts.
    enableInFlight_ = true;
    enable_ = Enable::running(env.now());
    std::weak_ptr<bool> alive = alive_;
    auto answered = std::make_shared<bool>(false);
    env.enablePlugin([this, alive, answered, userStarted](PluginManagerDriver::Result result) {
        if (alive.expired() || *answered) return;
        *answered = true;
        enableInFlight_ = false;
        using Kind = PluginManagerDriver::Result::Kind;
        switch (result.kind) {
        case Kind::enabled:
        case Kind::reloaded: break;  // switching on; the plug-in answering changes the issue
        case Kind::notListed:
            // The path goes to the pasteboard only when the user asked for this enable.
            enable_ = Enable::notListed(userStarted);
            if (userStarted) env.copyToClipboard(env.pluginPath());
            break;
        case Kind::managerNotOpened:
        case Kind::failed: enable_ = Enable::couldNotOperate(); break;
        }
        tick(true);
    });
}

bool FirstRunAutopilot::offers(FirstRunAction action) const {
    return action != FirstRunAction::downloadApp || env.downloadURL().has_value();
}

bool FirstRunAutopilot::canReloadPlugin() const {
    const auto& current = snapshot.get();
    // False before the first check has published a snapshot. A hook that was not set counts as
    // permission.
    return current && current->lightroomRunning && !enableInFlight_ &&
           (!permitsRequestedPluginReload || permitsRequestedPluginReload());
}

void FirstRunAutopilot::refreshNotices(double now, bool force, bool accessibilityGranted) {
    if (!force) {
        const double interval = env.settingsVisible() ? kNoticesVisibleInterval : kNoticesHiddenInterval;
        if (!wallClockWaitOver(now, lastNoticesAt_, interval, true)) return;
    }
    lastNoticesAt_ = now;
    // Without the Accessibility permission the probe is skipped and the last known answer is kept,
    // which may still be empty.
    if (accessibilityGranted) listenWorks_ = env.listenAccessWorks();
    std::vector<std::string> paths;
    for (const auto& app : env.otherCopies()) {
        if (auto bundle = app->bundleURL()) paths.push_back(bundle->string());
    }
    publishIfChanged(notices, FirstRunNotice::current(env.location(), paths, listenWorks_));
}

void FirstRunAutopilot::perform(FirstRunAction action) {
    switch (action) {
    case FirstRunAction::installNow:
        // Forgets the failure and the recorded attempts, so the tick at the end can install
        // straight away if Lightroom is closed; if it is running, the install waits until it
        // closes.
        install_ = Install::idle();
        attempted_.clear();
        issueSince_ = env.now();
        break;
    case FirstRunAction::closeLightroomAndInstall:
    case FirstRunAction::restartLightroom:
        // Nothing is installed here: the request is only recorded, and tick does the work once
        // Lightroom is no longer running. If it was not running to begin with, that is the tick at
        // the end of this call.
        closeRequestedAt_ = env.now();
        reopenAfterClose_ = true;
        env.quitLightroom();
        break;
    case FirstRunAction::openLightroom: env.openLightroom(); break;
    case FirstRunAction::openPluginManager: env.openPluginManager(); break;
    case FirstRunAction::bringLightroomForward: env.activateLightroom(); break;
    case FirstRunAction::cancelLightroomClose:
        // The quit already sent is not recalled. If Lightroom still closes, it is not reopened,
        // though tick may make its usual automatic install attempt.
        closeRequestedAt_.reset();
        reopenAfterClose_ = false;
        break;
    case FirstRunAction::openAccessibilitySettings:
        env.permissionOpened();
        if (accessibilityPrompted_) {
            env.open(FirstRunEnvironment::accessibilityURL);
        } else {
            // The system's own prompt, once per run.
            accessibilityPrompted_ = true;
            env.requestAccessibility();
        }
        // Lets the first tick that sees the permission granted bring the user back; if it is
        // granted already, that is the tick at the end of this call.
        steppedAside_ = true;
        env.stepAside();
        env.showPermissionHelper();
        break;
    case FirstRunAction::openInputMonitoringSettings: env.open(FirstRunEnvironment::inputMonitoringURL); break;
    case FirstRunAction::enablePlugin: startEnable(true); break;
    case FirstRunAction::copyPluginPath: env.copyToClipboard(env.pluginPath()); break;
    case FirstRunAction::showPluginFolder: env.reveal(env.pluginFolder()); break;
    case FirstRunAction::showAppInFinder: env.reveal(Platform::current().mainBundle.bundlePath()); break;
    case FirstRunAction::quitOtherCopy:
        for (const auto& app : env.otherCopies()) app->terminate();
        break;
    case FirstRunAction::checkForUpdates: env.checkForUpdates(); break;
    case FirstRunAction::downloadApp:
        if (auto page = env.downloadURL()) env.open(*page);
        break;
    case FirstRunAction::getLightroom: env.open(FirstRunEnvironment::lightroomPage); break;
    case FirstRunAction::openCreativeCloud: env.open(FirstRunEnvironment::creativeCloud); break;
    }
    tick(true);
}

}  // namespace kestrune
