/*
 * Runs the application's shell from launch to termination. applicationWillFinishLaunching() sets
 * the policy, menu and branding, then applicationDidFinishLaunching() starts the services, builds
 * the status menu and widget panel, connects the observers and decides whether settings appear.
 * The work itself lies in services_, while tracked_, the panel and visibility_ together govern the
 * widget. Notifications, menu actions and the timer come back through closures with a weak
 * reference, so a late call after this object is gone does nothing. endShellWork() takes down the
 * timer, menu, panel and observers.
 */
#include "Kestrune/App/AppDelegate.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Foundation/KestruneBranding.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cstdlib>

namespace kestrune {
namespace {

const Logger& gestureLog() {
    static const Logger log("com.kestrune.app", "Gesture");
    return log;
}

// Takes the first instance when several run, and null when none does; callers must test for null.
RunningApplicationPtr runningLightroom() {
    auto running = Platform::current().workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    return running.empty() ? nullptr : running.front();
}

}  // namespace

AppDelegate::AppDelegate(ShellServices services)
    : services_(std::move(services)), visibility_(std::make_shared<WidgetVisibilityRule>(settingsController_, tracked_)) {}

// The object has to be owned by a shared_ptr, because weak_from_this() yields an empty reference
// otherwise and the callbacks would silently do nothing.
std::shared_ptr<AppDelegate> AppDelegate::make(ShellServices services) {
    return std::make_shared<AppDelegate>(std::move(services));
}

// Logs the entry point's name and ends the process, rather than letting shell state be changed
// from two threads.
void AppDelegate::requireMainThread(const char* entry) const {
    if (Platform::current().mainLoop.isMainThread()) return;
    Logger("com.kestrune.app", "Shell").fault("%{public}s called off the main thread", {entry});
    std::abort();
}

// The "--background" argument wins over the launch event. Without it, an "oapp" event carrying
// "lgit" or "svit" gives false, while one without property data, another event or no event gives
// true.
bool AppDelegate::backgroundLaunchAllowsSettings() {
    const auto& launch = Platform::current().launch;
    if (std::find(launch.arguments.begin(), launch.arguments.end(), "--background") != launch.arguments.end()) {
        return false;
    }
    if (const auto& event = launch.currentAppleEvent;
        event && event->eventID == "oapp" && event->propertyData.has_value()) {
        return *event->propertyData != "lgit" && *event->propertyData != "svit";
    }
    return true;
}

void AppDelegate::applicationWillFinishLaunching() {
    requireMainThread("applicationWillFinishLaunching");
    auto& platform = Platform::current();
    services_.touchFrontmostTracker();
    services_.registerExclusionDefaults(UserDefaults::standard());
    platform.application.setActivationPolicy(ActivationPolicy::accessory);
    installTextEditingMenu();
    KestruneBranding::install(platform.mainBundle);
    // Kept for applicationDidFinishLaunching(), which asks again, and for decideLaunch(), which
    // acts on it.
    showSettingsAtLaunch_ = backgroundLaunchAllowsSettings();
}

void AppDelegate::applicationDidFinishLaunching() {
    requireMainThread("applicationDidFinishLaunching");
    auto& platform = Platform::current();
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    KestruneBranding::install(platform.mainBundle);
    services_.prepareCursorHold();
    services_.startEventTapWatchdog(
        [] { gestureLog().notice("accessibility revoked: event taps switched off"); },
        [weak] {
            gestureLog().notice("accessibility granted again: restarting");
            // The delegate is looked up when the restart runs, not when it is queued, so a queued
            // restart does not keep it alive.
            auto relaunch = [weak] {
                if (auto self = weak.lock()) self->services_.relaunch();
            };
            // The watchdog's callback may arrive on another thread, so the restart is moved to the
            // main loop when needed.
            if (Platform::current().mainLoop.isMainThread()) {
                relaunch();
            } else {
                Platform::current().mainLoop.async(relaunch);
            }
        });
    services_.loadShortcutStore(UserDefaults::standard());
    // The second look can only withdraw permission: once false, the flag is not raised again.
    if (showSettingsAtLaunch_) showSettingsAtLaunch_ = backgroundLaunchAllowsSettings();
    installStatusMenu();

    services_.startUpdater();
    services_.startInputSourceController();
    services_.startBrushSizeScrub();
    services_.startBrushFeatherScrub();
    services_.startPluginUpdateCoordinator();
    services_.resumeLightroomReturn();

    // The callbacks are handed over before the autopilot starts, so that they are in place from
    // its first step. They test shiftClickMonitor_ because it is made only later, in
    // startEventMonitor().
    services_.configureAutopilot(setupCallbacks());
    services_.startAutopilot();
    // The frame is read at each call, so it follows a moved panel; a missing or hidden panel gives
    // none.
    services_.setTourWidgetFrame([weak]() -> std::optional<Rect> {
        auto self = weak.lock();
        auto panel = self ? self->widgetPanel_->panel() : nullptr;
        if (!panel || !panel->isVisible()) return std::nullopt;
        return panel->frame();
    });
    services_.startTour();

    services_.startExposureCorrection();
    services_.startWhiteBalanceCorrection();
    services_.startCropCorrection();
    services_.startWidgetFade();
    services_.startTelemetry();
    services_.startAnalytics();

    // The order matters from here: connectWidgetServices() creates the panel and gives it to
    // visibility_, and only then do the first updateVisibility() and the timer run.
    installObservers();
    connectWidgetServices();
    startEventMonitor();

    observers_.push_back(platform.workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            if (auto self = weak.lock()) self->updateVisibility();
        }));
    updateVisibility();
    // Four checks a second catch changes that no notification reports. The common mode keeps the
    // timer firing while a menu is being tracked.
    visibilityTimer_ = platform.mainLoop.scheduleTimer(0.25, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) self->updateVisibility();
    });

    // Runs once the observers are installed, so the notification it may post finds the shell
    // connected.
    decideLaunch();
    services_.showConsentIfNeeded(UserDefaults::standard());
}

void AppDelegate::applicationWillTerminate() {
    requireMainThread("applicationWillTerminate");
    services_.endCursorHold();
    services_.stopInputSourceController();
    endShellWork();
}

void AppDelegate::endShellWork() {
    // The timer and the status menu are tested because they exist only after launch has finished.
    // The timer stops first, so it can't ask for an update of a stopped panel.
    if (visibilityTimer_) visibilityTimer_->cancel();
    if (statusMenu_) statusMenu_->stop();
    widgetPanel_->stop();
    visibility_->stop();
    statusPreferenceObserver_.reset();
    observers_.clear();
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    requireMainThread("applicationShouldHandleReopen");
    // A reopen request shows settings even after a background launch; false tells the system that
    // nothing more is to be done.
    settingsController_.show();
    return false;
}

void AppDelegate::installTextEditingMenu() {
    auto& application = Platform::current().application;
    // Works on a copy of the present menu and keeps its items. Each call would append one more
    // Edit menu, so it belongs in the launch path once.
    auto mainMenu = application.mainMenu() ? std::make_shared<Menu>(*application.mainMenu()) : std::make_shared<Menu>();
    auto edit = std::make_shared<Menu>();
    edit->title = "Edit";
    // An accessory application shows no menu bar of its own, yet text fields get their editing
    // shortcuts from these items. The capital "Z" stands for the shortcut with Shift.
    edit->items = {
        MenuItem::standard("Undo", "undo:", "z"),
        MenuItem::standard("Redo", "redo:", "Z"),
        MenuItem::separatorItem(),
        MenuItem::standard("Cut", "cut:", "x"),
        MenuItem::standard("Copy", "copy:", "c"),
        MenuItem::standard("Paste", "paste:", "v"),
        MenuItem::standard("Select All", "selectAll:", "a"),
    };
    mainMenu->items.push_back(MenuItem::submenuItem("Edit", edit));
    application.setMainMenu(mainMenu);
}

void AppDelegate::installObservers() {
    auto& center = Platform::current().notifications;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Turns a member function without arguments into a notification handler that drops the
    // notification and runs only while the delegate lives.
    auto route = [weak](void (AppDelegate::*action)()) {
        return [weak, action](const Notification&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // Limited to changes of the standard defaults, and held in its own member rather than in
    // observers_, so endShellWork() has to reset it separately.
    statusPreferenceObserver_ = center.addObserver(kUserDefaultsDidChangeNotification, &UserDefaults::standard(),
                                                   DeliveryQueue::main,
                                                   route(&AppDelegate::scheduleStatusItemVisibilityUpdate));
    observers_.push_back(center.addObserver(ShellNotifications::kestruneSettings, nullptr, DeliveryQueue::main,
                                            route(&AppDelegate::showSettings)));
    observers_.push_back(center.addObserver(ShellNotifications::kestruneStepAside, nullptr, DeliveryQueue::main, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self) return;
        // Only takes the window off the screen, if there is one; the setup state is left alone.
        if (auto* window = self->settingsController_.window()) window->orderOut();
    }));
    observers_.push_back(center.addObserver(ShellNotifications::kestruneFinishSetup, nullptr, DeliveryQueue::main,
                                            route(&AppDelegate::finishSetup)));
    observers_.push_back(center.addObserver(ShellNotifications::kestruneToggleWidget, nullptr, DeliveryQueue::main,
                                            route(&AppDelegate::toggleWidget)));
    observers_.push_back(center.addObserver(kMenuDidBeginTrackingNotification, nullptr, DeliveryQueue::main,
                                            [weak](const Notification& notification) {
                                                if (auto self = weak.lock()) self->menuBeganTracking(notification);
                                            }));
    observers_.push_back(center.addObserver(kMenuDidEndTrackingNotification, nullptr, DeliveryQueue::main,
                                            [weak](const Notification& notification) {
                                                if (auto self = weak.lock()) self->menuEndedTracking(notification);
                                            }));
}

void AppDelegate::connectWidgetServices() {
    // The panel must be created before it is placed and handed to visibility_ below. The module
    // callback is set before tracked_.start(), so it is there when tracking begins.
    widgetPanel_->createPanel(service_, tracked_);
    services_.prepareMenuCatalog();
    tracked_.onModuleObservation = services_.observeMenuCatalogModule;
    tracked_.start();
    services_.startReadinessProbeIfRequested();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Input seen by the service is passed on to tracked_, through the delegate so that nothing is
    // reached after it is gone.
    service_.observeSyncInput = [weak](const SessionEvent& event) {
        if (auto self = weak.lock()) self->tracked_.observeNativeInput(event);
    };
    widgetPanel_->placePanel();
    visibility_->setPanel(widgetPanel_->panel());
}

void AppDelegate::startEventMonitor() {
    shiftClickMonitor_ = ShiftClickSyncMonitor::make(service_, tracked_);
    // The monitor is made with tracked_, so tracked_ keeps only a weak reference back to it.
    std::weak_ptr<ShiftClickSyncMonitor> weakMonitor = shiftClickMonitor_;
    // Answers false during a widget drag, and also when the monitor is gone or its event tap is
    // missing or switched off.
    tracked_.historyObserverReady = [weakMonitor] {
        if (WidgetDragSession::active()) return false;
        auto monitor = weakMonitor.lock();
        return monitor && monitor->clickEventTap && monitor->clickEventTap->isEnabled();
    };
    shiftClickMonitor_->start();
}

SetupCallbacks AppDelegate::setupCallbacks() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    SetupCallbacks callbacks;
    callbacks.retryClickTap = [weak] {
        auto self = weak.lock();
        if (!self || !self->shiftClickMonitor_) return;
        auto& monitor = *self->shiftClickMonitor_;
        // Installs the tap only for a monitor that has been started, has no tap yet and has the
        // accessibility permission, so repeated retries don't add a second one.
        if (monitor.monitor != nullptr && !monitor.clickEventTap && Platform::current().accessibility.isProcessTrusted()) {
            monitor.installClickEventTap();
        }
    };
    callbacks.permitsAutomaticPluginReload = [weak] {
        auto self = weak.lock();
        if (!self) return false;
        const auto& t = self->tracked_;
        // A reload nobody asked for needs an overdue recovery and no work under way.
        return t.recoveryIsOverdue && !t.dispatchPending && !t.busy && !t.initiating && !t.token;
    };
    callbacks.permitsRequestedPluginReload = [weak] {
        auto self = weak.lock();
        if (!self) return false;
        const auto& t = self->tracked_;
        // A requested reload is less strict. Idle and not overdue, it is allowed where the
        // automatic one is not; busy is tolerated once recovery is overdue. A pending dispatch, an
        // initiation or a token blocks both.
        return !t.dispatchPending && !t.initiating && !t.token && (!t.busy || t.recoveryIsOverdue);
    };
    callbacks.automaticReloadDelay = [weak] {
        auto self = weak.lock();
        if (!self) return 0.0;
        // With recoveryDue at 130 and an uptime of 100 the delay is 30; at an uptime of 140 it is
        // 0 rather than -10.
        return std::max(0.0, self->tracked_.recoveryDue - Platform::current().clock.uptime());
    };
    return callbacks;
}

void AppDelegate::decideLaunch() {
    auto lightroom = runningLightroom();
    auto level = services_.guidanceLevel();
    bool needsUser = level == FirstRunGuidance::Level::action || level == FirstRunGuidance::Level::attention;
    if (showSettingsAtLaunch_ && lightroom) {
        bool setupCompleted = UserDefaults::standard().boolean("setupCompleted");
        bool trusted = Platform::current().accessibility.isProcessTrusted();
        // Settings are skipped in favour of Lightroom only when setup is complete, permission is
        // granted and guidance asks nothing of the user. If one of these fails, the window still
        // appears.
        if (setupCompleted && !lightroom->isTerminated() && trusted && !needsUser) {
            showSettingsAtLaunch_ = false;
            lightroom->activate(true);
        }
    }
    if (!showSettingsAtLaunch_) return;
    settingsController_.show();
    if (needsUser) {
        // Posted on a later turn of the main loop, after the settings window has been shown.
        Platform::current().mainLoop.async(
            [] { Platform::current().notifications.post(ShellNotifications::kestruneSelectConnection); });
    }
}

void AppDelegate::finishSetup() {
    requireMainThread("finishSetup");
    settingsController_.hide();
    // Clears an earlier choice to hide the widget, and must precede updateVisibility() so that the
    // update sees the new value.
    UserDefaults::standard().set("widgetHidden", false);
    if (auto lightroom = runningLightroom()) lightroom->activate(true);
    updateVisibility();
}

void AppDelegate::showSettings() {
    requireMainThread("showSettings");
    settingsController_.show();
}

void AppDelegate::showConnectionSettings() {
    requireMainThread("showConnectionSettings");
    settingsController_.show();
    // Comes after show(), so the request to select the connection page follows the opening of the
    // window.
    Platform::current().notifications.post(ShellNotifications::kestruneSelectConnection);
}

void AppDelegate::toggleWidget() {
    requireMainThread("toggleWidget");
    auto& defaults = UserDefaults::standard();
    // The choice is stored in the defaults, so it outlasts this run; the update then applies it at
    // once.
    defaults.set("widgetHidden", !defaults.boolean("widgetHidden"));
    updateVisibility();
}

void AppDelegate::centerWidget() {
    requireMainThread("centerWidget");
    widgetPanel_->centerWidget();
}

void AppDelegate::installStatusMenu() {
    ++statusMenuInstalls_;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto route = [weak](void (AppDelegate::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // The actions are matched by position: settings, connection settings, toggle, centre. They
    // share one type, so a swapped pair would still compile.
    statusMenu_ = std::make_shared<StatusMenuController>(
        settingsController_,
        StatusMenuController::Actions{route(&AppDelegate::showSettings), route(&AppDelegate::showConnectionSettings),
                                      route(&AppDelegate::toggleWidget), route(&AppDelegate::centerWidget)});
    statusMenu_->installStatusMenu();
}

void AppDelegate::scheduleStatusItemVisibilityUpdate() {
    // Counts the request even when there is no status menu to pass it to.
    ++statusItemUpdateRequests_;
    if (statusMenu_) statusMenu_->scheduleStatusItemVisibilityUpdate();
}

void AppDelegate::updateVisibility() {
    // Launch, the timer, application switches, finishSetup() and toggleWidget() all meet here, so
    // the thread check covers each of them.
    requireMainThread("updateVisibility");
    ++visibilityUpdates_;
    visibility_->update();
}

void AppDelegate::menuBeganTracking(const Notification& notification) { visibility_->menuBeganTracking(notification); }

void AppDelegate::menuEndedTracking(const Notification& notification) { visibility_->menuEndedTracking(notification); }

}  // namespace kestrune
