/*
 * Exercises the first-run autopilot against an in-memory system instead of a real Lightroom, file
 * system or desktop. A fake supplies the callbacks of the autopilot's environment: the queries
 * read plain fields, and the operations append their names to one ordered list. A test sets the
 * fields, moves the clock by hand, then drives the autopilot with `tick` or `perform` and checks
 * the list, the counters and the published values. `tick(true)` forces a full check, while
 * `tick(false)` may be held back by the throttle. The callbacks point into the fixture's fake, so
 * the fake has to stay in place for as long as an autopilot uses it.
 */
#include "Kestrune/EventMonitor/EventTapHealth.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Support/PlatformTest.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;
using DriverResult = PluginManagerDriver::Result;
using ::testing::ElementsAre;

// A system behind the autopilot that the test sets up and reads back.
struct FakeSystem {
    ConnectionSnapshot snapshot = testing::readySnapshot();
    // Seconds, moved by the tests alone. The simulator's clock is separate: `sim().advance()`
    // leaves this value as it is. The large start leaves room to set the clock back by 3600 s and
    // stay positive.
    double now = 1'000'000;
    std::optional<double> launchedAt;
    std::optional<double> installedAt;
    bool legacy = false;
    bool tapFailed = false;
    bool settingsVisible = false;
    bool frontmost = true;
    bool heartbeatLost = false;
    bool listenWorks = true;
    std::optional<SetupError> installError;
    std::optional<DriverResult> enableAnswer;  // answered at once when set, else kept in `pendingEnable`
    // Holds the autopilot's callback until the test calls it, so a test can look at the state
    // while an enable is still under way.
    FirstRunEnvironment::EnableCompletion pendingEnable;
    std::vector<RunningApplicationPtr> copies;
    AppInstallLocation location = AppInstallLocation::applications;
    std::optional<std::string> downloadPage = "https://example.test/download";
    // Goes up once per snapshot taken, which is how the tests tell a full check from a throttled
    // one.
    int captures = 0;
    int probes = 0;
    // Operations in the order they were asked for, with their argument after a space. Queries such
    // as `capture` and `listenAccessWorks` are counted apart and leave no entry here.
    std::vector<std::string> calls;

    FirstRunEnvironment environment() {
        FirstRunEnvironment env;
        // Builds a callback that records a fixed name. The inner lambda keeps its own copy of
        // `name`, because the parameter is gone once `call` returns.
        auto call = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        env.capture = [this] {
            ++captures;
            return snapshot;
        };
        env.now = [this] { return now; };
        env.lightroomLaunchDate = [this] { return launchedAt; };
        env.pluginInstalledAt = [this] { return installedAt; };
        env.legacyPluginPresent = [this] { return legacy; };
        // Recorded before the outcome is decided, so failed attempts count too. An absent version
        // is written as "install -". An empty `installError` means success and is also what the
        // callback then returns.
        env.install = [this](const std::optional<std::string>& version) {
            calls.push_back("install " + version.value_or("-"));
            if (!installError) {
                // A good installation: the plug-in is there.
                snapshot.pluginInstalled = true;
                // Matching the required version makes the next capture see an up-to-date plug-in.
                // Without it the installation would still look due after it had succeeded.
                snapshot.pluginVersion = snapshot.requiredPluginVersion;
                installedAt = now;
            }
            return installError;
        };
        env.retireLegacy = [this]() -> std::optional<SetupError> {
            calls.push_back("retireLegacy");
            legacy = false;
            return std::nullopt;
        };
        env.quitLightroom = call("quitLightroom");
        env.activateLightroom = call("activateLightroom");
        env.openLightroom = call("openLightroom");
        env.openPluginManager = call("openPluginManager");
        env.open = [this](const std::string& url) { calls.push_back("open " + url); };
        env.reveal = [this](const std::filesystem::path& path) { calls.push_back("reveal " + path.string()); };
        env.pluginFolder = [] { return std::filesystem::path("/Modules"); };
        env.tapFailed = [this] { return tapFailed; };
        env.location = [this] { return location; };
        env.otherCopies = [this] { return copies; };
        env.listenAccessWorks = [this] {
            ++probes;
            return listenWorks;
        };
        env.checkForUpdates = call("checkForUpdates");
        env.downloadURL = [this] { return downloadPage; };
        env.settingsVisible = [this] { return settingsVisible; };
        env.permissionOpened = call("permissionOpened");
        // With `enableAnswer` set, the completion runs before this callback returns, so the
        // autopilot is re-entered in the middle of its own call. Otherwise the completion waits in
        // `pendingEnable`, and a later enable overwrites it.
        env.enablePlugin = [this](FirstRunEnvironment::EnableCompletion completion) {
            calls.push_back("enablePlugin");
            if (enableAnswer) {
                completion(*enableAnswer);
            } else {
                pendingEnable = std::move(completion);
            }
        };
        env.lightroomFrontmost = [this] { return frontmost; };
        env.heartbeatLost = [this] { return heartbeatLost; };
        env.pluginPath = [] { return std::string("/Modules/Kestrune.lrplugin"); };
        env.copyToClipboard = [this](const std::string& text) { calls.push_back("copy " + text); };
        env.stepAside = call("stepAside");
        env.returnToApp = call("returnToApp");
        env.requestAccessibility = call("requestAccessibility");
        env.showPermissionHelper = call("showPermissionHelper");
        env.hidePermissionHelper = call("hidePermissionHelper");
        return env;
    }
    // Matches whole entries, argument included: "install 14.1" and "install -" are counted
    // separately.
    int count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }
};

class FirstRunAutopilotTest : public testing::PlatformTest {
protected:
    // Built on first use, so a test can fill `system` beforehand. The callbacks read the fields at
    // call time, so later changes are seen without a rebuild. After `autopilot_.reset()` the next
    // call starts a new autopilot with no memory of earlier attempts.
    FirstRunAutopilot& autopilot() {
        if (!autopilot_) autopilot_ = std::make_unique<FirstRunAutopilot>(system.environment());
        return *autopilot_;
    }
    // Lightroom closed, the plug-in missing.
    void closedAndMissing() {
        system.snapshot = testing::snapshotWith(Issue::pluginMissing);
        system.snapshot.lightroomRunning = false;
        system.snapshot.heartbeatFresh = false;
    }
    // Sets the running flag and the launch date together, so that the two queries never contradict
    // each other. `lightroomQuits` undoes both.
    void lightroomStarts() {
        system.snapshot.lightroomRunning = true;
        system.launchedAt = system.now;
    }
    void lightroomQuits() {
        system.snapshot.lightroomRunning = false;
        system.snapshot.heartbeatFresh = false;
        system.launchedAt.reset();
    }
    // Lightroom running, the plug-in installed but silent, for longer than the wait.
    void waitingLong() {
        system.snapshot = testing::snapshotWith(Issue::waitingForPlugin);
        // The autopilot has to see the issue before the clock moves, since the wait counts from
        // there. Callers still need a further tick to make it act on the elapsed time.
        autopilot().tick(true);
        system.now += 31;
    }

    // Declared before `autopilot_` and therefore destroyed after it, which keeps the callbacks
    // valid for the autopilot's whole life.
    FakeSystem system;
    std::unique_ptr<FirstRunAutopilot> autopilot_;
};

TEST_F(FirstRunAutopilotTest, QuietChecksAreThrottledOnlyWhileAllIsWell) {
    struct Case {
        std::string name;
        Issue issue;
        // Seconds added to the clock between the last full check and the tick under test; a
        // negative value sets the clock back.
        double sinceLastCheck;
        bool settingsVisible = false;
        bool heartbeatLost = false;
        bool closeAsked = false;
        bool full;
    };
    // The first two rows fix the boundary: 14 s is too early, and exactly 15 s is due. The others
    // use a gap below 15 s, so a full check there must come from something other than elapsed
    // time.
    const std::vector<Case> cases = {
        {"ready, 14 s", Issue::ready, 14, false, false, false, false},
        {"ready, 15 s", Issue::ready, 15, false, false, false, true},
        {"ready, heartbeat lost", Issue::ready, 14, false, true, false, true},
        {"ready, settings visible", Issue::ready, 2, true, false, false, true},
        {"idle (Lightroom closed), 14 s", Issue::lightroomClosed, 14, false, false, false, false},
        {"working: every tick is full", Issue::waitingForPlugin, 2, false, false, false, true},
        {"a close is pending", Issue::ready, 2, false, false, true, true},
        {"the clock went back", Issue::ready, -60, false, false, false, true},
    };
    for (const auto& c : cases) {
        // The fake is replaced in place, at the same address. Dropping the autopilot as well keeps
        // a pending close or an earlier check time from leaking into the next row.
        system = FakeSystem{};
        autopilot_.reset();
        system.snapshot = testing::snapshotWith(c.issue);
        // Gives the autopilot a first snapshot and check time; the throttle decision below depends
        // on both.
        autopilot().tick(true);
        // `perform` makes a check of its own. It therefore comes before the clock moves and before
        // `before` is read, or its capture would be mistaken for the tick's.
        if (c.closeAsked) autopilot().perform(FirstRunAction::restartLightroom);
        system.settingsVisible = c.settingsVisible;
        system.heartbeatLost = c.heartbeatLost;
        system.now += c.sinceLastCheck;
        const int before = system.captures;
        const auto checked = autopilot().lastChecked.get();
        autopilot().tick(false);
        EXPECT_EQ(system.captures > before, c.full) << c.name;
        // Comparing times works because no row has a gap of zero, so a full check always stores a
        // different value, even at -60.
        EXPECT_EQ(autopilot().lastChecked.get() != checked, c.full) << c.name;
    }
}

TEST_F(FirstRunAutopilotTest, InstallsOncePerAttemptWhileLightroomIsClosed) {
    closedAndMissing();
    const std::string install = "install " + system.snapshot.lightroomVersion.value_or("-");
    system.installError = SetupError(InstallError(PluginInstallerFailure::invalidBundle));
    autopilot().tick(true);
    EXPECT_EQ(system.count(install), 1);
    EXPECT_EQ(autopilot().guidance->title, "This copy of Kestrune is incomplete") << "the failure, not an exception";
    // These ticks are forced, so the throttle plays no part. What stops a second installation is
    // the memory of the failed attempt.
    for (int i = 0; i < 3; ++i) {
        system.now += 2;
        autopilot().tick(true);
    }
    EXPECT_EQ(system.count(install), 1) << "a failed attempt is not repeated by later checks";

    // The user asks again: the keys are forgotten; this time it works.
    system.installError.reset();
    // The installation runs inside `perform`, with no tick in between. That is also why the
    // published time below equals a clock that has not moved.
    autopilot().perform(FirstRunAction::installNow);
    EXPECT_EQ(system.count(install), 2);
    EXPECT_EQ(autopilot().install(), FirstRunContext::Install::installed());
    EXPECT_EQ(autopilot().guidance->title, "The plug-in is installed");
    EXPECT_EQ(autopilot().pluginInstalledAt.get(), system.now);

    // The application now carries another plug-in version: a new key, a new attempt.
    system.snapshot.requiredPluginVersion = "9.9.9";
    system.now += 2;
    autopilot().tick(true);
    // One failed attempt, one asked for by the user and one for the new version.
    EXPECT_EQ(system.count(install), 3);
    autopilot().tick(true);
    EXPECT_EQ(system.count(install), 3);

    lightroomStarts();
    autopilot().tick(true);
    EXPECT_EQ(autopilot().install(), FirstRunContext::Install::idle()) << "Lightroom runs: the installation is history";
}

TEST_F(FirstRunAutopilotTest, ClosesLightroomInstallsAndReopensIt) {
    closedAndMissing();
    // A fixed version gives the recorded call a known text, "install 14.1".
    system.snapshot.lightroomVersion = "14.1";
    lightroomStarts();
    autopilot().tick(true);
    EXPECT_EQ(system.count("install 14.1"), 0) << "never while Lightroom runs";
    EXPECT_EQ(autopilot().guidance->primary, FirstRunAction::closeLightroomAndInstall);

    // The quit is merely requested: the fake records it and leaves Lightroom running, so the
    // autopilot has to wait until the snapshot shows it closed.
    autopilot().perform(FirstRunAction::closeLightroomAndInstall);
    EXPECT_THAT(system.calls, ElementsAre("quitLightroom"));
    EXPECT_EQ(autopilot().guidance->title, "Waiting for Lightroom to close\u2026");

    system.now += 5;
    lightroomQuits();
    // An unforced tick is enough 5 s later, because a pending close lifts the throttle.
    autopilot().tick(false);
    // The order matters: the plug-in goes in while Lightroom is closed, and Lightroom is opened
    // after that. The exact list also rules out a second quit or a repeated installation.
    EXPECT_THAT(system.calls, ElementsAre("quitLightroom", "install 14.1", "openLightroom"));
    EXPECT_FALSE(autopilot().closeRequestedAt());

    // A failed installation leaves Lightroom closed.
    system = FakeSystem{};
    autopilot_.reset();
    closedAndMissing();
    system.snapshot.lightroomVersion = "14.1";
    lightroomStarts();
    system.installError = SetupError(FirstRunError::legacyNotMoved);
    // No tick comes first here; the check inside `perform` supplies the snapshot.
    autopilot().perform(FirstRunAction::closeLightroomAndInstall);
    lightroomQuits();
    autopilot().tick(true);
    EXPECT_THAT(system.calls, ElementsAre("quitLightroom", "install 14.1"));
    EXPECT_EQ(autopilot().guidance->title, "The plug-in could not be installed");
}

TEST_F(FirstRunAutopilotTest, ACloseRequestExpiresAndARestartOfAClosedLightroomOpensIt) {
    system.snapshot = testing::snapshotWith(Issue::ready);
    autopilot().perform(FirstRunAction::restartLightroom);
    // The limit is exclusive: at exactly 600 s the request stands, and at 601 s it is dropped.
    system.now += 600;
    autopilot().tick(false);
    EXPECT_TRUE(autopilot().closeRequestedAt()) << "600 s is not yet past";
    system.now += 1;
    autopilot().tick(false);
    EXPECT_FALSE(autopilot().closeRequestedAt());

    // A wall clock set back an hour: the request still expires 600 s later, not an hour later.
    autopilot().perform(FirstRunAction::restartLightroom);
    // With the request made at T, the clock now reads T-3600 and later T-2999. Measured from T,
    // the elapsed time would still be negative, so expiry depends on the tick in between counting
    // anew from the earlier clock.
    system.now -= 3600;
    autopilot().tick(false);
    ASSERT_TRUE(autopilot().closeRequestedAt());
    system.now += 601;
    autopilot().tick(false);
    EXPECT_FALSE(autopilot().closeRequestedAt()) << "expired 601 s after the clock went back";

    // Lightroom closing later must look like an ordinary quit. If the request were still
    // remembered, this check would take the quit as its cue to reopen Lightroom.
    system.now += 30;
    lightroomQuits();
    autopilot().tick(true);
    EXPECT_EQ(system.count("openLightroom"), 0) << "the expired request does not reopen Lightroom";

    // Restart while Lightroom is not running: opened within the same check.
    autopilot().perform(FirstRunAction::restartLightroom);
    EXPECT_EQ(system.count("openLightroom"), 1);
    EXPECT_FALSE(autopilot().closeRequestedAt());
}

TEST_F(FirstRunAutopilotTest, TheAutomaticEnableRunsOncePerIssueAndOnlyWhenAllowed) {
    struct Case {
        std::string name;
        bool frontmost = true;
        bool permitted = true;
        bool closePending = false;
        // Expected number of automatic enables after the wait has passed and two more ticks have
        // run.
        int enables;
    };
    const std::vector<Case> cases = {
        {"Lightroom not in front", false, true, false, 0},
        {"the shell refuses", true, false, false, 0},
        {"a close is pending", true, true, true, 0},
        {"allowed", true, true, false, 1},  // last: the rest of the test goes on from it
    };
    for (const auto& c : cases) {
        system = FakeSystem{};
        autopilot_.reset();
        system.frontmost = c.frontmost;
        // The value is copied into the hook, since the last row's autopilot is still used after
        // the loop.
        autopilot().permitsAutomaticPluginReload = [permitted = c.permitted] { return permitted; };
        system.snapshot = testing::snapshotWith(Issue::waitingForPlugin);
        autopilot().tick(true);
        EXPECT_EQ(system.count("enablePlugin"), 0) << c.name << ": not before the wait is over";
        if (c.closePending) autopilot().perform(FirstRunAction::restartLightroom);
        // Now the wait is over in every row, so a count of zero must come from the condition the
        // row names. In the allowed row the second tick finds the first enable still unanswered
        // and must not start another.
        system.now += 31;
        autopilot().tick(false);
        autopilot().tick(false);
        EXPECT_EQ(system.count("enablePlugin"), c.enables) << c.name;
    }

    // The enable answers "enabled": the guidance shows the switching on, and no second automatic run.
    ASSERT_TRUE(system.pendingEnable);
    EXPECT_TRUE(autopilot().enableInFlight());
    EXPECT_FALSE(autopilot().canReloadPlugin()) << "an enable is under way";
    // The answer changes the guidance directly; no tick is needed before the title is checked.
    system.pendingEnable(DriverResult::enabled());
    EXPECT_EQ(autopilot().guidance->title, FirstRunGuidance::kTurningPluginOn);
    // The snapshot still shows the plug-in as silent, so the autopilot stops waiting and offers
    // the enable as a button instead of running it by itself again.
    system.now += 20;
    autopilot().tick(false);
    EXPECT_EQ(autopilot().guidance->primary, FirstRunAction::enablePlugin);
    EXPECT_EQ(system.count("enablePlugin"), 1);

    // The issue changes and comes back: the automatic enable may run once more.
    system.snapshot = testing::readySnapshot();
    autopilot().tick(true);
    system.snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    autopilot().tick(true);
    system.now += 31;
    autopilot().tick(true);
    EXPECT_EQ(system.count("enablePlugin"), 2);
}

TEST_F(FirstRunAutopilotTest, OnlyAUserStartedEnableCopiesThePath) {
    // Set before the wait so that the automatic enable is answered inside its own call. The tick
    // in `waitingLong` comes too early to start it.
    system.enableAnswer = DriverResult::notListed();
    waitingLong();
    autopilot().tick(true);
    ASSERT_EQ(system.count("enablePlugin"), 1) << "the automatic enable";
    EXPECT_EQ(system.count("copy /Modules/Kestrune.lrplugin"), 0) << "the pasteboard is left alone";
    EXPECT_EQ(autopilot().guidance->title, FirstRunGuidance::kNotInPluginList);
    EXPECT_FALSE(autopilot().guidance->detail.ends_with("Kestrune has copied the path for you."));

    // Same answer as before, but asked for by the user: this time the path is copied and the
    // guidance says so.
    autopilot().perform(FirstRunAction::enablePlugin);
    EXPECT_EQ(system.count("copy /Modules/Kestrune.lrplugin"), 1) << "once per result";
    EXPECT_TRUE(autopilot().guidance->detail.ends_with("Kestrune has copied the path for you."));

    // Without the Plug-in Manager the user is sent to open it.
    system.enableAnswer = DriverResult::managerNotOpened();
    autopilot().perform(FirstRunAction::enablePlugin);
    EXPECT_EQ(autopilot().guidance->primary, FirstRunAction::openPluginManager);
    // The completion ran before `enablePlugin` returned. Marking the enable as in flight after
    // that call would leave the mark set for good, and `canReloadPlugin` would keep refusing.
    EXPECT_FALSE(autopilot().enableInFlight()) << "answered at once, inside the call";
}

TEST_F(FirstRunAutopilotTest, StepsAsideForAccessibilityAndComesBackOnce) {
    system.snapshot = testing::snapshotWith(Issue::permissionMissing);
    autopilot().perform(FirstRunAction::openAccessibilitySettings);
    autopilot().perform(FirstRunAction::openAccessibilitySettings);
    // The first request goes through `requestAccessibility`, and the repeat opens the settings
    // page instead. Both step aside before the helper is shown.
    EXPECT_THAT(system.calls,
                ElementsAre("permissionOpened", "requestAccessibility", "stepAside", "showPermissionHelper",
                            "permissionOpened", std::string("open ") + FirstRunEnvironment::accessibilityURL,
                            "stepAside", "showPermissionHelper"));
    // Emptied so that the final list holds just what the granted permission causes. Two ticks
    // follow, to show that the return is not repeated.
    system.calls.clear();
    system.snapshot = testing::readySnapshot();
    autopilot().tick(true);
    autopilot().tick(true);
    EXPECT_THAT(system.calls, ElementsAre("returnToApp"));
}

TEST_F(FirstRunAutopilotTest, TheClickTapIsRetriedEveryFourSecondsWhileGranted) {
    int retries = 0;
    autopilot().retryClickTap = [&] { ++retries; };
    // Set through the static setter, not through `system.tapFailed`, which stays false in this
    // test.
    EventTapHealth::setClickTapFailed(true);
    system.snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    // Ticks fall at 0, 2, 4, 6 and 8 s; those at 2 and 6 s come too soon after the last retry. The
    // loop leaves the clock at 10 s.
    for (int i = 0; i < 5; ++i) {
        autopilot().tick(true);
        system.now += 2;
    }
    EXPECT_EQ(retries, 3) << "at 0, 4 and 8 s";
    system.now -= 3600;
    autopilot().tick(true);
    EXPECT_EQ(retries, 4) << "a clock set back makes the retry due";
    system.now += 2;
    autopilot().tick(true);
    EXPECT_EQ(retries, 4) << "and the next one waits 4 s from there";
    system.snapshot.accessibilityGranted = false;
    // 10 s is well past the 4 s interval, so the missing permission is the sole reason for no
    // retry.
    system.now += 10;
    autopilot().tick(true);
    EXPECT_EQ(retries, 4) << "never without the permission";
}

TEST_F(FirstRunAutopilotTest, NoticesAreRefreshedByTheirIntervalAndProbedOnlyWithAccessibility) {
    auto copy = sim().session().launchApplicationAt(std::string("com.kestrune.app"), "Kestrune",
                                                    "/Volumes/Kestrune/Kestrune.app", false);
    system.copies = {copy};
    // A probe would fail from the start, so the single notice at first shows that no probe was
    // made, not that access works.
    system.listenWorks = false;
    system.snapshot = testing::snapshotWith(Issue::permissionMissing);
    autopilot().tick(true);
    EXPECT_EQ(system.probes, 0);
    ASSERT_EQ(autopilot().notices->size(), 1u) << "Input Monitoring not probed yet";
    EXPECT_EQ(autopilot().notices->front().argument, "/Volumes/Kestrune/Kestrune.app");

    system.snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    // An unforced tick still makes a full check here, as the plug-in is being waited for. The
    // notices keep an interval of their own, and 200 s is short of the hidden window's 300 s.
    system.now += 200;
    autopilot().tick(false);
    EXPECT_EQ(system.probes, 0) << "300 s apart while the settings window is hidden";
    system.settingsVisible = true;
    // 211 s have now passed since the last refresh: too few for 300 s, but past the 10 s that
    // apply once the window is visible.
    system.now += 11;
    autopilot().tick(false);
    EXPECT_EQ(system.probes, 1) << "10 s apart while it is visible";
    EXPECT_EQ(autopilot().notices->size(), 2u);
    EXPECT_EQ(autopilot().notices->back().title, "Input Monitoring is off");
    system.now -= 3600;
    autopilot().tick(false);
    EXPECT_EQ(system.probes, 2) << "a clock set back makes the refresh due";
    system.now += 5;
    autopilot().tick(false);
    EXPECT_EQ(system.probes, 2) << "and the next one waits 10 s from there";

    // Quitting the other copy asks it to terminate.
    autopilot().perform(FirstRunAction::quitOtherCopy);
    EXPECT_TRUE(copy->isTerminated());
}

TEST_F(FirstRunAutopilotTest, ValuesArePublishedOnlyWhenTheyChange) {
    system.snapshot = testing::readySnapshot();
    autopilot().tick(true);
    int guidanceChanges = 0;
    int snapshotChanges = 0;
    int checkedChanges = 0;
    // Subscribing calls the handler at once with the current value, so each counter stands at 1
    // before the loop.
    auto a = autopilot().guidance.subscribe([&](const FirstRunGuidance&) { ++guidanceChanges; });
    auto b = autopilot().snapshot.subscribe([&](const std::optional<ConnectionSnapshot>&) { ++snapshotChanges; });
    auto c = autopilot().lastChecked.subscribe([&](const std::optional<double>&) { ++checkedChanges; });
    for (int i = 0; i < 3; ++i) {
        // Moving the clock gives each check a new time to publish: 1 call from subscribing plus 3
        // checks makes 4. Guidance and snapshot stay equal and are not published again.
        system.now += 1;
        autopilot().tick(true);
    }
    EXPECT_EQ(guidanceChanges, 1) << "only the subscription's first call";
    EXPECT_EQ(snapshotChanges, 1);
    EXPECT_EQ(checkedChanges, 4) << "set on every full check";
}

TEST_F(FirstRunAutopilotTest, CanReloadOnlyWithARunningLightroomAndTheShellsConsent) {
    EXPECT_FALSE(autopilot().canReloadPlugin()) << "before the first check";
    system.snapshot = testing::snapshotWith(Issue::lightroomClosed);
    autopilot().tick(true);
    EXPECT_FALSE(autopilot().canReloadPlugin());
    system.snapshot = testing::readySnapshot();
    autopilot().tick(true);
    EXPECT_TRUE(autopilot().canReloadPlugin());
    // The hook is asked on each call, so the refusal takes effect without another check.
    autopilot().permitsRequestedPluginReload = [] { return false; };
    EXPECT_FALSE(autopilot().canReloadPlugin());
}

TEST_F(FirstRunAutopilotTest, TheTimerPausesWhileAMenuTracksAndLaunchesForceACheck) {
    // Waiting for the plug-in makes each timer tick a full check, so captures count the ticks
    // directly: 1 at the start plus 2 in 4 s, which is one every 2 s.
    system.snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    autopilot().start();
    EXPECT_EQ(system.captures, 1) << "a check at once";
    sim().advance(4);
    EXPECT_EQ(system.captures, 3);
    sim().runLoop().setMenuTracking(true);
    sim().advance(4);
    EXPECT_EQ(system.captures, 3) << "a default-mode timer";
    sim().runLoop().setMenuTracking(false);
    // Quiet now: the throttle holds back the timer, but a launch is checked at once.
    system.snapshot = testing::readySnapshot();
    // This timer tick is still a full one, because the last snapshot showed a waiting plug-in. It
    // picks up the ready snapshot, and the throttle applies from then on.
    sim().advance(2);
    const int before = system.captures;
    // `system.now` does not follow the simulator, so the time since the last check stays at 0 and
    // the throttle cannot run out during these 4 s.
    sim().advance(4);
    EXPECT_EQ(system.captures, before);
    // An unrelated application is enough: the launch itself triggers the check, whatever was
    // launched.
    sim().session().launchApplication(std::string("com.example.other"), "Other", false);
    sim().settle();
    EXPECT_EQ(system.captures, before + 1);
}

TEST_F(FirstRunAutopilotTest, ActionsReachTheirOperations) {
    // Each row pairs an action with the one operation it must cause. The system is ready
    // throughout, so the check that follows an action adds no entry of its own.
    const std::vector<std::pair<FirstRunAction, std::string>> table = {
        {FirstRunAction::openLightroom, "openLightroom"},
        {FirstRunAction::openPluginManager, "openPluginManager"},
        {FirstRunAction::bringLightroomForward, "activateLightroom"},
        {FirstRunAction::openInputMonitoringSettings, std::string("open ") + FirstRunEnvironment::inputMonitoringURL},
        {FirstRunAction::copyPluginPath, "copy /Modules/Kestrune.lrplugin"},
        {FirstRunAction::showPluginFolder, "reveal /Modules"},
        {FirstRunAction::showAppInFinder, "reveal " + platform().mainBundle.bundlePath().string()},
        {FirstRunAction::checkForUpdates, "checkForUpdates"},
        {FirstRunAction::downloadApp, "open https://example.test/download"},
        {FirstRunAction::getLightroom, std::string("open ") + FirstRunEnvironment::lightroomPage},
        {FirstRunAction::openCreativeCloud, std::string("open ") + FirstRunEnvironment::creativeCloud},
    };
    for (const auto& [action, call] : table) {
        system.calls.clear();
        const int before = system.captures;
        autopilot().perform(action);
        EXPECT_THAT(system.calls, ElementsAre(call)) << toString(action);
        EXPECT_EQ(system.captures, before + 1) << "every action checks at once";
    }
    autopilot().perform(FirstRunAction::restartLightroom);
    // Cancelling drops the request at once, without waiting for Lightroom to quit or for the
    // request to expire.
    autopilot().perform(FirstRunAction::cancelLightroomClose);
    EXPECT_FALSE(autopilot().closeRequestedAt());
}

// Without a download page the download is not offered, and carrying it out opens nothing; every
// other action stays on offer.
TEST_F(FirstRunAutopilotTest, TheDownloadIsOfferedOnlyWithADownloadPage) {
    // Both passes use the same autopilot, which shows that the page is looked up each time and not
    // remembered from the first pass.
    for (const std::optional<std::string>& page : {std::optional<std::string>(), std::optional<std::string>("https://example.test/")}) {
        system.downloadPage = page;
        system.calls.clear();
        EXPECT_EQ(autopilot().offers(FirstRunAction::downloadApp), page.has_value());
        for (FirstRunAction action : allFirstRunActions()) {
            if (action != FirstRunAction::downloadApp) {
                EXPECT_TRUE(autopilot().offers(action)) << toString(action);
            }
        }
        const int before = system.captures;
        autopilot().perform(FirstRunAction::downloadApp);
        // Both branches spell out the vector type, as the conditional operator needs a common type
        // and a bare brace list has none.
        EXPECT_EQ(system.calls, page ? std::vector<std::string>{"open " + *page} : std::vector<std::string>{});
        EXPECT_EQ(system.captures, before + 1) << "the action still checks at once";
    }
}

}  // namespace
}  // namespace kestrune
