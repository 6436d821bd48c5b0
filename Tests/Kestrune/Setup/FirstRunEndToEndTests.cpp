// First run on the simulated session with the system's own operations: installing while
// Lightroom is closed, closing it to install, the Plug-in Manager, stepping aside for the
// Accessibility settings and back.
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/ConnectionTest.hpp"
#include "Kestrune/Connection/FileStamp.hpp"
#include "Kestrune/Observation/FrontmostApplication.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Setup/PermissionHelperPanel.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Support/UpdateFixtures.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;
using DriverResult = PluginManagerDriver::Result;

// Puts first run on top of the simulated session of ConnectionTest and records the two shell
// notifications that tell the app to step aside and to show its settings again. Time moves only
// through run() or sim().advance(), so a test decides exactly which timers have fired before it
// looks.
class FirstRunEndToEndTest : public testing::ConnectionTest {
protected:
    FirstRunEndToEndTest() {
        // The results are discarded. The calls make sure both shared instances exist before a test
        // body launches or activates an application.
        FrontmostTracker::shared();
        FrontmostApplication::shared();
        // Delivery on the posting thread fills posted before the posting call returns, so a test
        // can compare it right after perform() without settling a queue first.
        for (const char* name : {ShellNotifications::kestruneStepAside, ShellNotifications::kestruneSettings}) {
            observers_.push_back(platform().notifications.addObserver(
                name, nullptr, DeliveryQueue::postingThread, [this](const Notification& n) { posted.push_back(n.name); }));
        }
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    FirstRunAutopilot& autopilot() { return FirstRunAutopilot::shared(); }
    Issue issue() { return autopilot().snapshot.get()->issue(); }
    // Runs the machine on virtual time (the Plug-in Manager driver on its queue included).
    void run(double seconds) {
        // Settling after each half second lets work handed to another queue finish before the
        // clock moves again. The step count rounds up: run(1.2) would take three steps and move
        // 1.5 s, so tests that probe a shorter delay call sim().advance() themselves.
        for (double t = 0; t < seconds; t += 0.5) {
            sim().advance(0.5);
            sim().settle();
        }
    }
    // Names in the order they were posted. Tests compare the whole vector, so an extra or repeated
    // notification fails too, and they clear it to look at a later phase alone.
    std::vector<std::string> posted;

private:
    // Declared after posted and therefore destroyed before it, so the handles go first and the
    // vector their callbacks write to goes last.
    std::vector<ObserverHandle> observers_;
};

TEST_F(FirstRunEndToEndTest, InstallsWhileClosedThenSwitchesThePluginOnInThePluginManager) {
    lightroom().install("14.1");
    sim().session().setTrusted(true);
    plugin();
    autopilot().start();
    // No virtual time passes between start() and this check, so the copy has to be made inside
    // start() itself and not on a later tick.
    EXPECT_TRUE(fs::exists(destination())) << "installed at the first check, Lightroom being closed";
    EXPECT_EQ(autopilot().guidance->title, "The plug-in is installed");
    EXPECT_EQ(autopilot().pluginInstalledAt.get(), installer().installedAt());

    autopilot().perform(FirstRunAction::openLightroom);
    ASSERT_TRUE(lightroom().isRunning());
    // Lightroom now runs with the plug-in installed but not switched on, so no heartbeat arrives.
    // That counts as work in progress until the wait is over, not as a problem for the user.
    EXPECT_EQ(issue(), Issue::waitingForPlugin);
    EXPECT_EQ(autopilot().guidance->level, Level::working);
    EXPECT_EQ(sim().pasteboard().writes(), std::vector<std::string>{});

    // After the 30 s wait the autopilot switches the plug-in on; the plug-in answers.
    run(40);
    // The 40 s leave 10 s after the wait for the driver to work through the Plug-in Manager and
    // for the plug-in to report back.
    EXPECT_EQ(issue(), Issue::ready);
    EXPECT_EQ(autopilot().guidance->title, "Ready");
    EXPECT_TRUE(plugin().isLoaded());
    EXPECT_TRUE(sim().pasteboard().writes().empty()) << "an automatic enable leaves the pasteboard alone";
}

TEST_F(FirstRunEndToEndTest, ClosesLightroomToUpdateThePluginAndOpensItAgain) {
    lightroom().install("14.1");
    // Older than the 1.0.0 that the app installs later in the test, which is what makes the issue
    // pluginOutdated instead of ready.
    installCopy("0.9.0");
    lightroom().setPluginEnabled(true);
    sim().session().setTrusted(true);
    plugin();
    lightroom().start();
    autopilot().start();
    EXPECT_EQ(issue(), Issue::pluginOutdated);
    EXPECT_EQ(autopilot().guidance->primary, FirstRunAction::closeLightroomAndInstall);

    // Lightroom first refuses to quit (a question of its own), then the user answers it.
    lightroom().application()->setQuitsOnRequest(false);
    autopilot().perform(FirstRunAction::closeLightroomAndInstall);
    EXPECT_EQ(autopilot().guidance->title, "Waiting for Lightroom to close\u2026");
    // One second past the 45 s limit for a requested close, so the guidance has changed from
    // waiting to telling the user that Lightroom is still open.
    run(46);
    EXPECT_EQ(autopilot().guidance->title, "Lightroom is still open");
    EXPECT_EQ(PluginInstaller::manifest(destination()).value().version, "0.9.0") << "nothing installed while it runs";
    // The request outlives its 45 s limit. The limit changes only what the guidance says, so a
    // quit that comes later still leads to the installation and to opening Lightroom again.
    lightroom().quit();
    // Only queues are drained here and the clock stands still, so the installation has to follow
    // from the quit itself and not from a later tick.
    sim().settle();
    EXPECT_EQ(PluginInstaller::manifest(destination()).value().version, "1.0.0");
    EXPECT_TRUE(lightroom().isRunning()) << "opened again after the installation";
    run(6);
    EXPECT_EQ(issue(), Issue::ready);
    // The replaced 0.9.0 copy is kept as exactly one backup.
    EXPECT_EQ(pluginBackups(), 1);
}

TEST_F(FirstRunEndToEndTest, ThePluginManagerShortcutReachesOnlyAFrontmostLightroom) {
    lightroom().install("14.1");
    installCopy();
    sim().session().setTrusted(true);
    lightroom().start();
    auto env = FirstRunEnvironment::live();
    env.openPluginManager();
    // The two advances, 0.4 s and then 0.1 s, enclose the delay: nothing may be posted before 0.5
    // s, and both events must be there once it is reached.
    sim().advance(0.4);
    EXPECT_TRUE(sim().eventStream().sessionPosts().empty()) << "0.5 s later";
    sim().advance(0.1);
    const auto posts = sim().eventStream().sessionPosts();
    // Stops the test on a wrong count, because the checks below index both elements.
    ASSERT_EQ(posts.size(), 2u);
    for (const auto& event : posts) {
        EXPECT_EQ(event.keyCode(), 43);
        EXPECT_EQ(event.flags(), 0x1A0000u);
        EXPECT_TRUE(event.isOwnEvent()) << "our own taps let it pass";
    }
    EXPECT_EQ(posts[0].type(), SessionEventType::keyDown);
    EXPECT_EQ(posts[1].type(), SessionEventType::keyUp);
    // Shows that the simulated Lightroom acted on the key press, not merely that events were
    // posted.
    EXPECT_TRUE(lightroom().isPluginManagerOpen());

    // The user switched to another application within the 0.5 s: nothing is posted.
    env.openPluginManager();
    // The switch comes after the call but before the delay ends. A check of the frontmost
    // application made only at the call would let the keys go to the other application, so it has
    // to be made when the delay runs out.
    sim().session().activateApplication(sim().session().launchApplication(std::string("com.example.other"), "Other"));
    sim().advance(0.6);
    // The list of posts accumulates over the test, so a count that stays at 2 means that the
    // second call added nothing.
    EXPECT_EQ(sim().eventStream().sessionPosts().size(), 2u);
    // Without Lightroom nothing happens at all.
    lightroom().quit();
    env.openPluginManager();
    sim().advance(1);
    EXPECT_EQ(sim().eventStream().sessionPosts().size(), 2u);
}

TEST_F(FirstRunEndToEndTest, StepsAsideForTheAccessibilitySettingsAndComesBack) {
    lightroom().install("14.1");
    installCopy();
    plugin();
    lightroom().start();
    autopilot().start();
    EXPECT_EQ(autopilot().guidance->title, "Allow Kestrune in Accessibility");
    // Access was not granted in this test, so this one action has to do three things: raise the
    // system's prompt, post the step-aside notification and show the helper panel.
    autopilot().perform(FirstRunAction::openAccessibilitySettings);
    EXPECT_EQ(sim().session().promptCount(), 1);
    EXPECT_EQ(posted, std::vector<std::string>{ShellNotifications::kestruneStepAside});
    EXPECT_TRUE(PermissionHelperPanel::shared().isShown());
    autopilot().perform(FirstRunAction::openAccessibilitySettings);
    EXPECT_EQ(sim().session().promptCount(), 1) << "the system's prompt once per run";
    EXPECT_EQ(sim().session().openedURLs().back(), FirstRunEnvironment::accessibilityURL);

    posted.clear();
    sim().session().setTrusted(true);
    // Passing true forces a full check at once, so the new permission is seen without waiting for
    // the regular tick.
    autopilot().tick(true);
    EXPECT_TRUE(PermissionHelperPanel::shared().model().done);
    // The waits of 1.2 s and then 0.2 s enclose the moment of return: the confirmation must still
    // be up at 1.2 s, and by 1.4 s the panel is gone and the settings are asked for.
    sim().advance(1.2);
    EXPECT_TRUE(posted.empty()) << "the guide shows its confirmation first";
    sim().advance(0.2);
    EXPECT_EQ(posted, std::vector<std::string>{ShellNotifications::kestruneSettings});
    EXPECT_FALSE(PermissionHelperPanel::shared().isShown());
}

TEST_F(FirstRunEndToEndTest, TheInstallationTimeAndTheEarlierPluginFollowTheirFiles) {
    // Every stamp counts as settled at once, so that the environment keeps what it read.
    const FileStamp::SettleTime trustAtOnce(0);
    auto env = FirstRunEnvironment::live();
    EXPECT_EQ(env.pluginInstalledAt(), std::nullopt);
    EXPECT_FALSE(env.legacyPluginPresent());
    // Each round writes a new time over the old one. The first read must notice the changed file
    // although an earlier value is held, and the second must give the same value when nothing has
    // changed.
    for (double time : {1'800'000'000.0, 1'800'000'100.0, 1'800'000'200.0}) {
        installer().recordInstallation(time);
        EXPECT_EQ(env.pluginInstalledAt(), time);
        EXPECT_EQ(env.pluginInstalledAt(), time) << "asked again";
    }
    // A removed record has to clear the held time as well, otherwise the last of the three values
    // would still be reported.
    fs::remove(installer().installationRecord());
    EXPECT_EQ(env.pluginInstalledAt(), std::nullopt);
    installPrevious();
    EXPECT_TRUE(env.legacyPluginPresent());
    // The same place now holds a plug-in with another identifier, so presence is decided by what
    // the plug-in says it is and not by its folder existing. The changed content must also replace
    // the answer held from the line above.
    installPrevious("com.example.other");
    EXPECT_FALSE(env.legacyPluginPresent()) << "another maker's plug-in";
    fs::remove_all(previous());
    EXPECT_FALSE(env.legacyPluginPresent());
}

TEST_F(FirstRunEndToEndTest, TheEnvironmentsOwnOperations) {
    auto env = FirstRunEnvironment::live();
    // The folder to show falls back to the parent while there is no plug-in in it, whereas the
    // path below names the destination in both states.
    EXPECT_EQ(env.pluginFolder(), modules()) << "nothing installed: the Modules folder";
    EXPECT_EQ(env.pluginPath(), destination().string());
    installCopy();
    EXPECT_EQ(env.pluginFolder(), destination());
    EXPECT_EQ(env.pluginPath(), destination().string());

    // Another copy of Kestrune, never this process.
    EXPECT_TRUE(env.otherCopies().empty());
    auto copy = sim().session().launchApplicationAt(std::string("com.kestrune.app"), "Kestrune",
                                                    "/Volumes/Kestrune/Kestrune.app", false);
    // Stops here on a wrong count, because the next line indexes the first element.
    ASSERT_EQ(env.otherCopies().size(), 1u);
    EXPECT_EQ(env.otherCopies()[0]->processIdentifier(), copy->processIdentifier());

    // The heartbeat counts only while Lightroom runs.
    EXPECT_FALSE(env.heartbeatLost());
    lightroom().install("14.1");
    lightroom().start();
    // No plug-in has been started in this test, so a running Lightroom without any heartbeat
    // counts as lost.
    EXPECT_TRUE(env.heartbeatLost());

    // Enabling without Accessibility answers before it returns.
    std::optional<DriverResult> answer;
    env.enablePlugin([&](DriverResult result) { answer = result; });
    // The optional would still be empty if the callback came later, because nothing is advanced or
    // settled between the call and this check.
    EXPECT_EQ(answer, DriverResult::managerNotOpened());

    // The Input Monitoring probe makes a tap and lets it go.
    EXPECT_TRUE(env.listenAccessWorks());
    sim().eventStream().setInputMonitoringAllowed(false);
    EXPECT_FALSE(env.listenAccessWorks());
    // The count stays at 1 after two probes: the refused one created no tap.
    EXPECT_EQ(sim().eventStream().listenOnlyTapsCreated(), 1);

    // The download page exists only with an update host.
    {
        // The override lasts until the end of its block, which is why each host has a block of its
        // own.
        testing::ScopedUpdateHost none("");
        EXPECT_EQ(env.downloadURL(), std::nullopt);
    }
    {
        testing::ScopedUpdateHost host;
        EXPECT_EQ(env.downloadURL(), std::optional<std::string>("https://updates.test/"));
    }

    sim().pasteboard().setString("what the user had");
    env.copyToClipboard("/x/Kestrune.lrplugin");
    EXPECT_EQ(sim().pasteboard().string(), "/x/Kestrune.lrplugin");
    EXPECT_EQ(description(SetupError(FirstRunError::legacyNotMoved)),
              "The old Kestrune plug-in could not be moved to a backup. Show the plug-in folder and move the old "
              "plug-in out of it yourself.");
}

// While all is well the 2 s ticks stay quiet for 15 s; a heartbeat lost in between, whether by
// time alone or by a record that changed, lets the next tick through to a full check.
TEST_F(FirstRunEndToEndTest, AHeartbeatLostBetweenQuietTicksIsNoticedAtTheNextTick) {
    lightroom().install("14.1");
    installCopy();
    lightroom().setPluginEnabled(true);
    sim().session().setTrusted(true);
    lightroom().start();
    plugin().start();
    autopilot().start();
    const fs::path exchange = sim().home().pluginExchange();
    // lose breaks the heartbeat in one way, noticedWithin is the virtual time allowed for noticing
    // it, and restore undoes what starting or rewriting the plug-in does not.
    struct Case {
        const char* name;
        std::function<void()> lose;
        double noticedWithin;
        std::function<void()> restore;
    };
    // Silence shows only once the last heartbeat has become too old, so that case gets 6 s. A
    // damaged, foreign or missing record can be seen at the next look, so those get 2 s, the
    // length of one tick.
    const std::vector<Case> cases = {
        {"the plug-in falls silent", [&] { plugin().stop(); }, 6, [] {}},
        {"its state record is damaged",
         [&] {
             // The plug-in is stopped first so that it cannot write a good record over the damaged
             // one.
             plugin().stop();
             Files::writeAtomically(exchange / "Kestrune.tracked-state", "v1\nnot a time\n\n\n\n\n\n");
         },
         2, [] {}},
        {"its module record belongs to another run",
         [&] { plugin().switches(SimulatedLightroomPlugin::Record::module).foreignGeneration = true; }, 2,
         [&] { plugin().switches(SimulatedLightroomPlugin::Record::module).foreignGeneration = false; }},
        {"its module record is removed",
         [&] {
             // Stopped before the removal for the same reason: a running plug-in could write the
             // record again before the tick looks for it.
             plugin().stop();
             fs::remove(exchange / "Kestrune.tracked-module");
         },
         2, [] {}},
    };
    // The cases share one session, so each round first repairs what the previous one broke. A new
    // case must leave the plug-in in a state that writeNow() or start() can bring back to ready.
    for (const auto& c : cases) {
        // The plug-in answering again with current records, and a full check that sees it.
        if (plugin().isLoaded()) {
            plugin().writeNow();
        } else {
            plugin().start();
        }
        autopilot().tick(true);
        ASSERT_EQ(issue(), Issue::ready) << c.name;
        // The time of the last full check is the measure here: a quiet tick leaves it alone, and a
        // tick that goes through to a full check moves it.
        const auto checked = autopilot().lastChecked.get();
        // Two ticks pass in 4 s, well within the 15 s of quiet, so an unchanged time shows that
        // they really skipped the full check.
        run(4);
        EXPECT_EQ(autopilot().lastChecked.get(), checked) << "quiet while the plug-in answers: " << c.name;
        c.lose();
        run(c.noticedWithin);
        EXPECT_NE(autopilot().lastChecked.get(), checked) << c.name;
        EXPECT_EQ(issue(), Issue::waitingForPlugin) << c.name;
        c.restore();
    }
}

TEST_F(FirstRunEndToEndTest, TheInstallationChainStopsAtItsFirstFailure) {
    lightroom().install("14.1");
    auto env = FirstRunEnvironment::live();
    // A modified legacy correction module: refused before anything is installed.
    installLegacy("2.4");
    // One additional file is enough to make the module differ from the known 2.4, so it can no
    // longer be removed as something Kestrune recognizes.
    write(legacy() / "Extra.lua", "-- changed\n");
    // An empty result means success, so the assertions on the returned value demand a failure.
    auto refused = env.install(std::string("14.1"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(FirstRunFailure::classify(*refused).kind, FirstRunFailure::Kind::unknownLegacyModule);
    EXPECT_FALSE(fs::exists(destination()));

    // A foreign plug-in in our place: the legacy module stays where it is.
    fs::remove_all(legacy());
    // Installed afresh without the additional file, so this time the legacy module is acceptable
    // and only the foreign plug-in can stop the chain.
    installLegacy("2.4");
    write(destination() / "Info.lua", "return { LrToolkitIdentifier = \"com.example.other\" }\n");
    auto foreign = env.install(std::string("14.1"));
    ASSERT_TRUE(foreign);
    // The legacy module still being there proves the order: the destination is judged before the
    // old module is moved away, so a refusal leaves the user with what they had.
    EXPECT_TRUE(fs::exists(legacy()));

    // The earlier plug-in cannot be moved (its backups folder is a file).
    installPrevious();
    // A plain file where the folder should be makes it impossible to put a backup inside, which
    // forces the move to fail without touching permissions.
    write(backups(), "not a folder");
    auto stuck = env.retireLegacy();
    ASSERT_TRUE(stuck);
    EXPECT_EQ(FirstRunFailure::classify(*stuck), FirstRunFailure::other(description(FirstRunError::legacyNotMoved)));
}

}  // namespace
}  // namespace kestrune
