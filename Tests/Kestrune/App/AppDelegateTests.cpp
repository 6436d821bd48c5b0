/*
 * Runs the application delegate on the simulated platform, from launch to termination. The service
 * hooks it is given write their names into one list and then call the real service, while the
 * guidance level and the relaunch are replaced outright. launch() builds the delegate from these
 * hooks, runs the two launch phases in order and adds snapshots of the delegate's own counters to
 * the same list, so one comparison covers both. Conditions that the launch decision depends on,
 * such as arguments, trust or a running Lightroom, have to be set before launch(). After it, the
 * tests post notifications, move the simulated clock or end the application and read the counters
 * again.
 */
#include "Kestrune/App/AppDelegate.hpp"
#include "Support/BuildPaths.hpp"

#include "Kestrune/Commands/EnglishInputSourceController.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"

#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Foundation/KestruneBranding.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <gmock/gmock.h>

#include <fstream>

namespace kestrune {
namespace {

using ::testing::ElementsAre;

// Start-up with every service of the shell replaced by a recorder that then calls the real one.
class AppDelegateTest : public testing::PlatformTest {
protected:
    // The privacy questions are answered (and the build has no analytics configuration), so the
    // consent window at the end of launch asks nothing and does not take the front.
    AppDelegateTest() : testing::PlatformTest(options()) { TelemetryPreference::decide(false, defaults(), 0); }

    // Static because it is called for the base class, before this fixture is constructed. The
    // built bundle supplies resources such as the application icon.
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = kestrune::testing::builtBundle();
        return o;
    }

    // Starts from the live services, so a launch has its real effects as well as being recorded.
    // The hooks hold a pointer to the fixture and must not be called after it is gone.
    ShellServices recordingServices() {
        ShellServices s = ShellServices::live();
        // Replaces a hook in place. The inner copy is essential: calling through the reference
        // would make the new hook call itself without end. The variadic lambda fits hooks with
        // different parameters and hands back their result.
        auto wrap = [this](const char* name, auto& hook) {
            auto inner = hook;
            hook = [this, name, inner](auto&&... args) {
                calls.push_back(name);
                return inner(std::forward<decltype(args)>(args)...);
            };
        };
        wrap("touchFrontmostTracker", s.touchFrontmostTracker);
        wrap("registerExclusionDefaults", s.registerExclusionDefaults);
        wrap("prepareCursorHold", s.prepareCursorHold);
        wrap("endCursorHold", s.endCursorHold);
        wrap("startEventTapWatchdog", s.startEventTapWatchdog);
        wrap("loadShortcutStore", s.loadShortcutStore);
        wrap("startUpdater", s.startUpdater);
        wrap("startInputSourceController", s.startInputSourceController);
        wrap("stopInputSourceController", s.stopInputSourceController);
        wrap("startBrushSizeScrub", s.startBrushSizeScrub);
        wrap("startBrushFeatherScrub", s.startBrushFeatherScrub);
        wrap("startPluginUpdateCoordinator", s.startPluginUpdateCoordinator);
        wrap("resumeLightroomReturn", s.resumeLightroomReturn);
        wrap("configureAutopilot", s.configureAutopilot);
        wrap("startAutopilot", s.startAutopilot);
        wrap("setTourWidgetFrame", s.setTourWidgetFrame);
        wrap("startTour", s.startTour);
        wrap("startExposureCorrection", s.startExposureCorrection);
        wrap("startWhiteBalanceCorrection", s.startWhiteBalanceCorrection);
        wrap("startCropCorrection", s.startCropCorrection);
        wrap("startWidgetFade", s.startWidgetFade);
        wrap("startTelemetry", s.startTelemetry);
        wrap("startAnalytics", s.startAnalytics);
        wrap("prepareMenuCatalog", s.prepareMenuCatalog);
        wrap("startReadinessProbeIfRequested", s.startReadinessProbeIfRequested);
        wrap("showConsentIfNeeded", s.showConsentIfNeeded);
        // These two are not recorded in the call list. The level is read at the moment of the
        // call, so a test can set it before launch(), and a relaunch is only counted, which keeps
        // the test process running.
        s.guidanceLevel = [this] { return level; };
        s.relaunch = [this] { ++relaunches; };
        return s;
    }

    // The arguments are set before the delegate is made and its launch phases run. The delegate
    // stays in the fixture, so tests can ignore the returned pointer.
    std::shared_ptr<AppDelegate> launch(std::vector<std::string> arguments = {}) {
        sim().launch().arguments = std::move(arguments);
        delegate = AppDelegate::make(recordingServices());
        // What the delegate observes of itself at the points the order depends on.
        auto before = [this](const char* step) {
            // The snapshot goes into the same list as the service names, which places the
            // delegate's own steps relative to them. "[did-finish menus=0 visibility=0
            // settings=0]" means that the first phase installed no menu, updated no visibility and
            // showed no settings.
            calls.push_back(std::string("[") + step + " menus=" + std::to_string(delegate->statusMenuInstalls()) +
                            " visibility=" + std::to_string(delegate->visibilityUpdates()) +
                            " settings=" + std::to_string(delegate->settingsController().showCount()) + "]");
        };
        // The first phase has to be complete before the second begins, as in a real launch.
        delegate->applicationWillFinishLaunching();
        before("did-finish");
        delegate->applicationDidFinishLaunching();
        before("done");
        return delegate;
    }

    std::vector<std::string> calls;
    // Used unless a test sets another level before launch().
    FirstRunGuidance::Level level = FirstRunGuidance::Level::idle;
    int relaunches = 0;
    // Declared last and so destroyed first, while the list and the counters that its hooks write
    // to still exist.
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, StartUpRunsEveryStepInItsFixedOrder) {
    launch();
    // The match is exact in order and number. A service added to the start-up needs its wrapper in
    // recordingServices() and its place here. Only the first two belong to the first launch phase.
    // The settings window opens because setup is not completed and no Lightroom runs.
    EXPECT_THAT(calls, ElementsAre("touchFrontmostTracker", "registerExclusionDefaults", "[did-finish menus=0 visibility=0 settings=0]",
                                   "prepareCursorHold", "startEventTapWatchdog", "loadShortcutStore", "startUpdater",
                                   "startInputSourceController", "startBrushSizeScrub", "startBrushFeatherScrub",
                                   "startPluginUpdateCoordinator", "resumeLightroomReturn", "configureAutopilot",
                                   "startAutopilot", "setTourWidgetFrame", "startTour", "startExposureCorrection",
                                   "startWhiteBalanceCorrection", "startCropCorrection", "startWidgetFade", "startTelemetry",
                                   "startAnalytics", "prepareMenuCatalog", "startReadinessProbeIfRequested", "showConsentIfNeeded",
                                   // Once at step 18, once more when the settings window activated us.
                                   "[done menus=1 visibility=2 settings=1]"));
    auto& application = platform().application;
    EXPECT_EQ(application.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(delegate->tracked().isStarted());
    // The monitor exists and has asked for permission even though the process is not trusted yet.
    ASSERT_NE(delegate->shiftClickMonitor(), nullptr);
    EXPECT_TRUE(delegate->shiftClickMonitor()->didRequestPermission);
    EXPECT_TRUE(delegate->visibilityTimer() && delegate->visibilityTimer()->isValid());
    EXPECT_TRUE(KestruneBranding::installedIcon());
}

// The menu is installed by the delegate itself and has no hook, so the call list cannot show its
// place between two services. The updater's hook reads the counter at that moment instead.
TEST_F(AppDelegateTest, TheStatusMenuExistsBeforeTheServicesThatReachItStart) {
    ShellServices services = recordingServices();
    // The hook needs the delegate, which is made from the hooks. It captures this variable by
    // reference, and the variable is filled before the launch phases run.
    AppDelegate* current = nullptr;
    std::vector<int> menusSeen;
    auto inner = services.startUpdater;
    services.startUpdater = [&] {
        menusSeen.push_back(current->statusMenuInstalls());
        inner();
    };
    delegate = AppDelegate::make(services);
    current = delegate.get();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    // One entry of 1: the updater started once, with the menu already installed.
    EXPECT_EQ(menusSeen, std::vector<int>{1});
}

// The fields up to the level describe the situation before launch, and the last three say what the
// launch must do. Without an event kind, no opening event is set.
struct LaunchCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> appleEventKind;  // property data of the opening event
    bool lightroomRuns;
    bool setupCompleted;
    bool trusted;
    FirstRunGuidance::Level level;
    bool expectSettings;
    bool expectSelectConnection;
    bool expectLightroomInFront;
};

// googletest finds this by the argument's type and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

// The fixture already brings in the googletest base class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class LaunchDecisionTest : public AppDelegateTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchDecisionTest, OpensSettingsOrBringsLightroomForward) {
    const auto& c = GetParam();
    // The whole situation is set up before launch(), because the delegate decides during its
    // launch phases.
    if (c.appleEventKind) sim().launch().currentAppleEvent = AppleEvent{"aevt", "oapp", *c.appleEventKind};
    sim().lightroom().install();
    // Started without coming to the front, so a Lightroom found in front at the end was brought
    // there by the delegate.
    if (c.lightroomRuns) sim().lightroom().start(false);
    if (c.setupCompleted) defaults().set("setupCompleted", true);
    sim().session().setTrusted(c.trusted, false);
    level = c.level;

    std::vector<std::string> order;
    // Both observers are called while the notification is being posted, so the list shows the true
    // order of the two posts.
    auto shown = platform().notifications.addObserver("KestruneSettingsShown", nullptr, DeliveryQueue::postingThread,
                                                      [&](const Notification&) { order.push_back("shown"); });
    auto select = platform().notifications.addObserver(ShellNotifications::kestruneSelectConnection, nullptr,
                                                       DeliveryQueue::postingThread,
                                                       [&](const Notification&) { order.push_back("select"); });
    launch(c.arguments);
    // The request to select the connection may come only on a later turn, after the settings
    // window has been shown. settle() runs that turn.
    EXPECT_TRUE(std::find(order.begin(), order.end(), "select") == order.end()) << "posted before the next turn";
    sim().settle();

    std::vector<std::string> expected;
    if (c.expectSettings) expected.push_back("shown");
    if (c.expectSelectConnection) expected.push_back("select");
    EXPECT_EQ(order, expected);
    EXPECT_EQ(delegate->showSettingsAtLaunch(), c.expectSettings);
    // No application may be in front at all, so the pointer is checked before its identifier is
    // compared.
    auto front = platform().workspace.frontmostApplication();
    bool lightroomInFront = front && front->bundleIdentifier() == std::string("com.adobe.LightroomClassicCC7");
    EXPECT_EQ(lightroomInFront, c.expectLightroomInFront);
    // The consent window is asked on every launch, background or not.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showConsentIfNeeded"), 1);
}

using L = FirstRunGuidance::Level;
// A background launch or a login or service item wins over the rest: backgroundNoLightroom has no
// trust, no setup and level action, yet opens nothing. Otherwise Lightroom comes forward only if
// it runs, setup is completed, the process is trusted and the level is neither action nor
// attention. Failing that, the settings open, and those two levels also select the connection. The
// case names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Launches, LaunchDecisionTest,
    ::testing::Values(
        LaunchCase{"background", {"--background"}, std::nullopt, true, true, true, L::ready, false, false, false},
        LaunchCase{"backgroundNoLightroom", {"--background"}, std::nullopt, false, false, false, L::action, false, false, false},
        LaunchCase{"loginItem", {}, "lgit", false, false, true, L::idle, false, false, false},
        LaunchCase{"serviceItem", {}, "svit", false, false, true, L::idle, false, false, false},
        LaunchCase{"otherOpenEvent", {}, "????", false, false, true, L::idle, true, false, false},
        LaunchCase{"readyWithLightroom", {}, std::nullopt, true, true, true, L::ready, false, false, true},
        LaunchCase{"idleWithLightroom", {}, std::nullopt, true, true, true, L::idle, false, false, true},
        LaunchCase{"workingWithLightroom", {}, std::nullopt, true, true, true, L::working, false, false, true},
        LaunchCase{"actionWithLightroom", {}, std::nullopt, true, true, true, L::action, true, true, false},
        LaunchCase{"attentionWithLightroom", {}, std::nullopt, true, true, true, L::attention, true, true, false},
        LaunchCase{"setupNotCompleted", {}, std::nullopt, true, false, true, L::ready, true, false, false},
        LaunchCase{"notTrusted", {}, std::nullopt, true, true, false, L::ready, true, false, false},
        LaunchCase{"noLightroomIdle", {}, std::nullopt, false, true, true, L::idle, true, false, false},
        LaunchCase{"noLightroomAttention", {}, std::nullopt, false, true, true, L::attention, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, SetupCallbacksAnswerFromTheTrackedEditsState) {
    launch();
    auto& autopilot = FirstRunAutopilot::shared();
    auto& tracked = delegate->tracked();
    struct Case {
        bool busy, initiating, dispatchPending, overdue;
        std::optional<std::string> token;
        bool automatic, requested;
    };
    // A requested reload is refused while an edit is initiating, a dispatch is pending or a token
    // is held, and while busy unless the recovery is overdue. An automatic one also needs the
    // recovery to be overdue and the service not to be busy. The fourth row shows the difference:
    // busy and overdue permits only the requested reload.
    const Case cases[] = {
        {false, false, false, false, std::nullopt, false, true},
        {false, false, false, true, std::nullopt, true, true},
        {true, false, false, false, std::nullopt, false, false},
        {true, false, false, true, std::nullopt, false, true},
        {false, true, false, true, std::nullopt, false, false},
        {false, false, true, true, std::nullopt, false, false},
        {false, false, false, true, std::string("T"), false, false},
    };
    for (const auto& c : cases) {
        // Each row sets the five fields anew, so nothing carries over from the row before.
        tracked.busy = c.busy;
        tracked.initiating = c.initiating;
        tracked.dispatchPending = c.dispatchPending;
        tracked.recoveryIsOverdue = c.overdue;
        tracked.token = c.token;
        EXPECT_EQ(autopilot.permitsAutomaticPluginReload(), c.automatic);
        EXPECT_EQ(autopilot.permitsRequestedPluginReload(), c.requested);
    }
    // The delay is the time left until the recovery is due, cut off at zero: 4.5 seconds ahead
    // gives 4.5, one second past gives 0 and not -1. The simulated clock stands still between the
    // lines, which makes the exact comparison possible.
    tracked.recoveryDue = platform().clock.uptime() + 4.5;
    EXPECT_DOUBLE_EQ(autopilot.automaticReloadDelay(), 4.5);
    tracked.recoveryDue = platform().clock.uptime() - 1;
    EXPECT_DOUBLE_EQ(autopilot.automaticReloadDelay(), 0);

    // Without the delegate, every callback answers no or zero.
    delegate.reset();
    // The shared autopilot outlives the delegate and keeps its callbacks, so they have to cope
    // with its absence. The tracked reference points into the destroyed delegate and must not be
    // used from here on.
    EXPECT_FALSE(autopilot.permitsAutomaticPluginReload());
    EXPECT_FALSE(autopilot.permitsRequestedPluginReload());
    EXPECT_EQ(autopilot.automaticReloadDelay(), 0);
}

TEST_F(AppDelegateTest, RetryingTheSharedTapInstallsItOnceTrusted) {
    launch();  // not trusted: the monitor installed nothing
    auto* monitor = delegate->shiftClickMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->clickEventTap);
    EXPECT_FALSE(delegate->tracked().historyObserverReady());
    // Without trust the retry must leave the tap uninstalled.
    FirstRunAutopilot::shared().retryClickTap();
    EXPECT_FALSE(monitor->clickEventTap);

    sim().session().setTrusted(true);
    monitor->start();  // the monitor's own retry installs its global monitor and the tap
    ASSERT_TRUE(monitor->clickEventTap);
    EXPECT_TRUE(delegate->tracked().historyObserverReady());
    // Readiness depends on the tap being enabled, not just on its existence: the object is still
    // there, but the observer no longer counts as ready.
    monitor->clickEventTap->setEnabled(false);
    EXPECT_FALSE(delegate->tracked().historyObserverReady());
}

TEST_F(AppDelegateTest, WatchdogCallbacksLogAndRelaunch) {
    // Trust is given before the launch, so that the watchdog sees first its loss and then its
    // return.
    sim().session().setTrusted(true, false);
    launch();
    sim().settle();
    sim().session().setTrusted(false);
    // Gives the watchdog time to notice the loss. That alone is only logged: the relaunch waits
    // until trust comes back.
    sim().advance(1.0);
    EXPECT_TRUE(sim().logged("accessibility revoked: event taps switched off"));
    EXPECT_EQ(relaunches, 0);
    sim().session().setTrusted(true);
    sim().settle();
    EXPECT_TRUE(sim().logged("accessibility granted again: restarting"));
    EXPECT_EQ(relaunches, 1);
}

TEST_F(AppDelegateTest, VisibilityIsEvaluatedOnEveryActivationAndEveryQuarterSecondAlsoWhileMenusTrack) {
    launch({"--background"});
    int afterLaunch = delegate->visibilityUpdates();
    // A background launch opens no settings window, so there is no second update from an
    // activation as in the start-up test.
    EXPECT_EQ(afterLaunch, 1);
    sim().lightroom().install();
    sim().lightroom().start();
    sim().settle();
    EXPECT_EQ(delegate->visibilityUpdates(), afterLaunch + 1);
    // A timer that runs only in the default run loop mode stops while a menu is tracked. This one
    // has to go on: one second at a quarter second each adds 4 updates to the one from the
    // activation, 6 in all with the one from launch.
    sim().runLoop().setMenuTracking(true);
    sim().advance(1.0);
    EXPECT_EQ(delegate->visibilityUpdates(), afterLaunch + 1 + 4);
}

TEST_F(AppDelegateTest, NotificationsRouteToTheSettingsWindowAndTheWidget) {
    sim().lightroom().install();
    launch({"--background"});
    auto& center = platform().notifications;
    auto& settings = delegate->settingsController();
    EXPECT_EQ(settings.window(), nullptr);
    center.post(ShellNotifications::kestruneStepAside);  // no window yet: nothing happens
    // The window is created by the first request. Later ones show the same controller's window
    // again and raise its count.
    center.post(ShellNotifications::kestruneSettings);
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
    center.post(ShellNotifications::kestruneStepAside);
    EXPECT_FALSE(settings.window()->isVisible());
    center.post(ShellNotifications::kestruneSettings);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.showCount(), 2);

    int updates = delegate->visibilityUpdates();
    center.post(ShellNotifications::kestruneToggleWidget);
    EXPECT_TRUE(defaults().boolean("widgetHidden"));
    center.post(ShellNotifications::kestruneToggleWidget);
    EXPECT_FALSE(defaults().boolean("widgetHidden"));
    // Each toggle updates the visibility at once, without waiting for the timer.
    EXPECT_EQ(delegate->visibilityUpdates(), updates + 2);

    std::vector<std::string> order;
    auto closed = center.addObserver(ShellNotifications::shortcutsPanelDidClose, nullptr, DeliveryQueue::postingThread,
                                     [&](const Notification&) {
                                         // Records whether the settings window is still open when
                                         // the shortcuts panel reports its closing. The end of
                                         // setup has to close the panel first and the window after
                                         // it.
                                         order.push_back(settings.window()->isVisible() ? "closed-while-open" : "closed");
                                     });
    // The widget is hidden and Lightroom runs in the background, so the end of setup has to
    // reverse both.
    defaults().set("widgetHidden", true);
    sim().lightroom().start(false);
    center.post(ShellNotifications::kestruneFinishSetup);
    EXPECT_EQ(order, std::vector<std::string>{"closed-while-open"});
    EXPECT_FALSE(settings.window()->isVisible());
    EXPECT_FALSE(defaults().boolean("widgetHidden"));
    // At most 1 MiB (1 << 20) of the trace is read. A missing file counts as empty and fails the
    // search instead of the access.
    EXPECT_NE(Files::readRegularFile(KestruneSettingsController::traceFile(), 1 << 20).value_or("").find(" restore target="),
              std::string::npos)
        << "the end of setup hands activation back";
    EXPECT_EQ(platform().workspace.frontmostApplication()->bundleIdentifier(), "com.adobe.LightroomClassicCC7");

    // The address of the list serves merely as a distinct sender. The delegate remembers tracking
    // menus by sender: the begin adds this one and the end removes it.
    center.post("NSMenuDidBeginTrackingNotification", &order);
    EXPECT_EQ(delegate->menuTracking().count(&order), 1u);
    center.post("NSMenuDidEndTrackingNotification", &order);
    EXPECT_TRUE(delegate->menuTracking().empty());
}

TEST_F(AppDelegateTest, SettingsChangesScheduleOneStatusItemUpdatePerBurst) {
    launch({"--background"});
    int before = delegate->statusItemUpdateRequests();
    defaults().set("showMenuBarIcon", false);
    defaults().set("anything", 1);
    // What is counted here are requests, one for each change and whatever the key: "anything" has
    // nothing to do with the icon and still counts.
    EXPECT_EQ(delegate->statusItemUpdateRequests(), before + 2);
}

TEST_F(AppDelegateTest, ReopenShowsTheSettingsWindowAndNothingElse) {
    launch({"--background"});
    // The answer false tells the system to skip its own handling of the reopening, as the delegate
    // has already shown the window.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    delegate->applicationWillTerminate();
    // Only the last two entries matter, the services stopped at termination in their order. The
    // start-up calls stand before them.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"endCursorHold", "stopInputSourceController"}));
}

TEST_F(AppDelegateTest, TerminationEndsTheShellsTimerAndObservers) {
    launch({"--background"});
    // The shared pointer keeps the timer object alive, so its validity can still be asked after
    // termination.
    auto timer = delegate->visibilityTimer();
    ASSERT_TRUE(timer && timer->isValid());
    ASSERT_TRUE(EnglishInputSourceController::shared().isStarted());
    // The observers are spread over two notification centers, so the sum is compared.
    const auto observersBefore = platform().notifications.observerCount() + platform().workspaceNotifications.observerCount();
    delegate->applicationWillTerminate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(EnglishInputSourceController::shared().isStarted()) << "its repeating timer is ended";
    // 7 + 1 + 2 makes 10. An observer added to one of these has to be removed at termination too
    // and changes this number.
    EXPECT_EQ(platform().notifications.observerCount() + platform().workspaceNotifications.observerCount(),
              observersBefore - 10)
        << "the delegate's seven observers, the settings observer and the input source controller's two";

    // Read after termination, so only what happens from here on could change them. The second that
    // follows would bring four timer updates if the timer still ran, and the posts would reach any
    // observer left behind.
    const int updates = delegate->visibilityUpdates();
    const int shown = delegate->settingsController().showCount();
    const int statusRequests = delegate->statusItemUpdateRequests();
    sim().advance(1.0);
    platform().notifications.post(ShellNotifications::kestruneSettings);
    platform().notifications.post(ShellNotifications::kestruneToggleWidget);
    defaults().set("showMenuBarIcon", false);
    sim().lightroom().start();
    sim().settle();
    EXPECT_EQ(delegate->visibilityUpdates(), updates);
    EXPECT_EQ(delegate->settingsController().showCount(), shown);
    EXPECT_EQ(delegate->statusItemUpdateRequests(), statusRequests);
}

TEST_F(AppDelegateTest, TheEditMenuMakesTextFieldsWork) {
    launch({"--background"});
    // The standard editing shortcuts reach a text field through the key equivalents of the main
    // menu, so they need this menu even in an application that shows no menu bar.
    auto menu = platform().application.mainMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 1u);
    ASSERT_TRUE(menu->items[0].submenu);
    const auto& edit = *menu->items[0].submenu;
    EXPECT_EQ(edit.title, "Edit");
    std::vector<std::string> rows;
    // One string per row, as in "Undo undo: z". The capital Z of Redo stands for the shortcut with
    // Shift.
    for (const auto& item : edit.items) rows.push_back(item.separator ? "-" : item.title + " " + item.action + " " + item.keyEquivalent);
    EXPECT_THAT(rows, ElementsAre("Undo undo: z", "Redo redo: Z", "-", "Cut cut: x", "Copy copy: c", "Paste paste: v",
                                  "Select All selectAll: a"));
}

TEST_F(AppDelegateTest, TheIconIsInstalledOnceAndAMissingOneIsRetried) {
    SimulatedPlatform::Options bare;  // a bundle without the icon resource
    SimulatedPlatform sim2(bare);
    auto& app = sim2.platform().application;
    // An image already registered under the name must survive an installation that finds no icon.
    auto previous = std::make_shared<NamedImage>();
    app.setImageName(kApplicationIconName, previous);
    KestruneBranding::install(sim2.platform().mainBundle);
    EXPECT_EQ(KestruneBranding::installedIcon(), nullptr);
    EXPECT_EQ(app.imageNamed(kApplicationIconName), previous);

    auto iconFile = sim2.platform().mainBundle.resourcesPath() / "KestruneAppIcon.icns";
    // Adds the real icon to the bare bundle. The failed attempt before must not have been
    // remembered, or this installation would do nothing.
    std::filesystem::copy_file(std::filesystem::path(kestrune::testing::builtBundle()) / "Contents/Resources/KestruneAppIcon.icns", iconFile);
    KestruneBranding::install(sim2.platform().mainBundle);
    auto first = KestruneBranding::installedIcon();
    ASSERT_TRUE(first);
    EXPECT_EQ(app.imageNamed(kApplicationIconName), first);

    {
        // The inner block closes the stream, so the broken content is on disk before the next
        // installation.
        std::ofstream broken(iconFile, std::ios::trunc);
        broken << "not an icon";
    }
    KestruneBranding::install(sim2.platform().mainBundle);
    // Once installed, the icon stays, even with a broken file. icon() reads the file itself and
    // returns null, which shows that the file is indeed unusable.
    EXPECT_EQ(KestruneBranding::installedIcon(), first);
    EXPECT_EQ(KestruneBranding::icon(sim2.platform().mainBundle), nullptr);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST_F(AppDelegateTest, TrackedEditsReportLightroomsModuleToTheMenuCatalog) {
    launch({"--background"});
    auto& catalog = NativeKeyboardMenuCatalog::shared();
    // The test calls the delegate's callback directly, in place of the tracked-edits service, so
    // no Lightroom has to run.
    auto& observe = delegate->tracked().onModuleObservation;
    ASSERT_TRUE(observe);
    observe(700, std::string("develop"));
    EXPECT_EQ(catalog.observedPID(), 700);
    EXPECT_EQ(catalog.observedModule(), "develop");
    // No Lightroom runs: the refresh the new module asked for tells the user to open it.
    EXPECT_EQ(catalog.message.get(), NativeKeyboardMenuCatalog::kOpenLightroomMessage);
    // An observation without a module clears the last one, so "develop" does not stay behind for a
    // different process.
    observe(701, std::nullopt);
    EXPECT_FALSE(catalog.observedModule().has_value());
}

}  // namespace
}  // namespace kestrune
