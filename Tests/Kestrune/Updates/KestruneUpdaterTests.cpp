/*
 * Runs the shared updater against a simulated update framework, session, clock and Lightroom, and
 * judges it by its messages, flags, feed requests, installs and stored defaults. The configuration
 * check comes first as a plain function call, then an updater that was given no configuration,
 * then a configured one. A typical test queues a cycle, and often the user's choice, then starts a
 * check, settles the simulation and reads the outcome. Queueing has to come first because the
 * check runs off what is queued. Some tests call the updater's framework callbacks directly, to
 * reach answers that a whole cycle would hide.
 */
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Kestrune/Updates/UpdateChannelPreference.hpp"
#include "Kestrune/Updates/UpdateLightroomReturn.hpp"
#include "Support/DialogAnswers.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/UpdateFixtures.hpp"

namespace kestrune {
namespace {

using Cycle = SimulatedUpdateFramework::Cycle;
using Channel = KestruneReleaseChannel;
using Role = ShortcutDialog::Button::Role;

// Both feeds are accepted with the same key. Each refused row differs from the "stable feed" row
// in one input, so a failure names the exact condition that stopped being enforced.
TEST(UpdaterConfigurationTest, OnlyTheBuiltInFeedsAndA32ByteKeyConfigureUpdates) {
    testing::ScopedUpdateHost host;
    const std::string key = Base64::encode(std::string(32, 'k'));
    const std::string stable = "https://updates.test/appcast.xml";
    const std::string beta = "https://updates.test/testing/appcast.xml";
    struct Case {
        const char* name;
        bool enabled;
        std::optional<std::string> feed;
        std::optional<std::string> key;
        bool ready;
    };
    // The 31-, 32- and 33-byte keys all encode to 44 Base64 characters (11 groups of 4), differing
    // only in padding. Checking the length of the text would therefore let the wrong sizes
    // through; the decoded length has to be 32. The trailing slash, query and fragment rows show
    // that a feed address with anything added to it is refused.
    const Case cases[] = {
        {"stable feed", true, stable, key, true},
        {"beta feed", true, beta, key, true},
        {"disabled", false, stable, key, false},
        {"no feed", true, std::nullopt, key, false},
        {"trailing slash", true, stable + "/", key, false},
        {"http", true, "http://updates.test/appcast.xml", key, false},
        {"query", true, stable + "?a=1", key, false},
        {"fragment", true, stable + "#top", key, false},
        {"user", true, "https://me@updates.test/appcast.xml", key, false},
        {"another host", true, "https://updates.example/appcast.xml", key, false},
        {"no key", true, stable, std::nullopt, false},
        {"31-byte key", true, stable, Base64::encode(std::string(31, 'k')), false},
        {"33-byte key", true, stable, Base64::encode(std::string(33, 'k')), false},
        {"key not base64", true, stable, "not a key at all!", false},
        {"key with a line break", true, stable, key.substr(0, 20) + "\n" + key.substr(20), false},
    };
    // The row name is added to the failure text, since every row fails at the same line.
    for (const auto& c : cases) {
        EXPECT_EQ(KestruneUpdater::configurationIsReady(c.enabled, c.feed, c.key), c.ready) << c.name;
    }
    KestruneUpdater::overrideUpdateHost(std::string());
    EXPECT_FALSE(KestruneUpdater::configurationIsReady(true, "https:///appcast.xml", key)) << "no host: never configured";
}

// Leaves out the configureUpdates call that UpdaterTest makes in its constructor; that is the
// whole difference between the two fixtures.
class UnconfiguredUpdaterTest : public testing::PlatformTest {};

// Start and a manual check are both tried, because each could create a controller. The three
// simulated seconds give a delayed start or a deferred check time to show up before the controller
// list is read.
TEST_F(UnconfiguredUpdaterTest, NeverTouchesTheFramework) {
    auto& updater = KestruneUpdater::shared();
    updater.start();
    updater.checkForUpdates(nullptr);
    sim().advance(3);
    EXPECT_TRUE(sim().simulatedUpdates()->controllers().empty());
    EXPECT_FALSE(updater.controller);
    EXPECT_FALSE(updater.canCheck.get());
    EXPECT_EQ(updater.message.get(), KestruneUpdater::kNotConnected);
    EXPECT_EQ(updater.manualCheckTitle(), "Retry update check\u2026");
    EXPECT_FALSE(updater.configured());
}

// Members are built in declaration order after the PlatformTest base and before the constructor
// body runs. That is why the body can use the key, and why the initializer of answers can already
// call sim(). Moving the configuration into an initializer ahead of key would read the key before
// it exists.
class UpdaterTest : public testing::PlatformTest {
protected:
    UpdaterTest() { testing::configureUpdates(sim(), key.publicKeyBase64()); }

    SimulatedUpdateFramework& framework() { return *sim().simulatedUpdates(); }
    KestruneUpdater& updater() { return KestruneUpdater::shared(); }
    // Starts the service; the check at launch finds nothing.
    KestruneUpdater& started() {
        // Queued before start() because the launch check takes it. Every test that calls started()
        // therefore already has one feed request on record, and later counts such as 2 mean the
        // launch check plus one more.
        framework().enqueue(Cycle::none());
        updater().start();
        sim().settle();
        return updater();
    }
    bool messageIs(const std::string& text) { return updater().message.get() == text; }
    SimulatedApplicationPtr startLightroom() {
        sim().lightroom().install();
        return sim().lightroom().start();
    }

    testing::ScopedUpdateHost host;
    testing::TestSigningKey key;
    // Records the dialogs shown and answers them through its answer function. Tests that set no
    // function get the cancel side of the Lightroom question, which is Later.
    DialogAnswers answers{sim().session().modalRuns()};
};

TEST_F(UpdaterTest, StartsOnceAndChecksAtLaunch) {
    auto& u = started();
    // A second start must be harmless: the counts below stay at one controller and one feed
    // request.
    updater().start();
    sim().settle();
    EXPECT_EQ(framework().controllers().size(), 1u);
    EXPECT_EQ(framework().feedRequests(), (std::vector<std::string>{"https://updates.test/appcast.xml"}));
    EXPECT_TRUE(u.updaterStarted);
    EXPECT_TRUE(u.canCheck.get());
    EXPECT_TRUE(u.automaticChecks.get()) << "on when the information list says nothing";
    EXPECT_TRUE(messageIs("No new updates found."));
    // The refresh follows the framework's flags (here: its readiness) within a second.
    framework().setReady(false);
    sim().settle();
    EXPECT_FALSE(u.canCheck.get());
    framework().setReady(true);
    // Just over the one-second limit, so a refresh that runs once a second has had its turn.
    sim().advance(1.1);
    EXPECT_TRUE(u.canCheck.get());
    // Switches set on the controller come back through the flags.
    u.controller->updater().setAutomaticallyDownloadsUpdates(true);
    sim().settle();
    EXPECT_TRUE(u.automaticUpdates.get());
}

// A failed start leaves the updater object usable: each later manual check tries the start again,
// and the manual download is offered only when that try fails too.
TEST_F(UpdaterTest, AStartFailureOffersARetryAndThenTheManualDownload) {
    framework().setStartFails(true);
    updater().start();
    sim().settle();
    EXPECT_FALSE(updater().updaterStarted);
    EXPECT_TRUE(messageIs(KestruneUpdater::kStartFailed));
    EXPECT_EQ(updater().manualCheckTitle(), "Retry update check\u2026");
    EXPECT_TRUE(framework().feedRequests().empty());

    answers.answer = [](const ShortcutDialog&) { return Role::confirm; };
    // The start failure is still switched on, so this retry fails as well and the dialog appears.
    // Confirming it opens the download page of the preferred channel, here stable.
    updater().checkForUpdates(nullptr);
    sim().settle();
    ASSERT_EQ(answers.presented.size(), 1u);
    // This refers to an entry in the recorded list, so its fields are read before the next check
    // could add another dialog.
    const auto& dialog = answers.presented[0];
    EXPECT_EQ(dialog.title, "Could not start the update check.");
    EXPECT_EQ(dialog.detail, "Try again after restarting Kestrune or download the app manually. Your photos and "
                             "settings are preserved.");
    EXPECT_EQ(dialog.confirmLabel, "Download manually\u2026");
    EXPECT_EQ(dialog.cancelLabel, std::optional<std::string>("Close"));
    EXPECT_FALSE(dialog.destructive);
    EXPECT_EQ(sim().session().openedURLs().back(), "https://updates.test/");

    // The retry that starts the updater becomes a deferred check.
    framework().setStartFails(false);
    // Queued before the check, since a successful retry goes straight on to ask the feed without a
    // second request from the user.
    framework().enqueue(Cycle::none());
    updater().checkForUpdates(nullptr);
    sim().settle();
    // Still the one dialog from the failed retry: a retry that works asks nothing. The single feed
    // request below is the first of the whole test, because neither failed start reached the feed.
    EXPECT_EQ(answers.presented.size(), 1u);
    EXPECT_EQ(framework().feedRequests().size(), 1u) << "the deferred check ran";
    EXPECT_TRUE(messageIs("No new updates found."));
}

// The download page needs the update host: without one there is no address to offer, and a check
// after a start failure asks nothing and opens nothing (a build without a host is not configured).
TEST_F(UpdaterTest, WithoutAnUpdateHostNoDownloadPageIsOffered) {
    framework().setStartFails(true);
    updater().start();
    sim().settle();
    EXPECT_EQ(updater().manualDownloadURL(), std::optional<std::string>("https://updates.test/"));
    // The host is taken away only after the page was available, so the same updater must work out
    // the address anew at each call and not keep the earlier one.
    KestruneUpdater::overrideUpdateHost(std::string());
    EXPECT_EQ(updater().manualDownloadURL(), std::nullopt);
    // Beta is checked too, because its page has its own path under the host and could otherwise
    // come out as an address with no host.
    updater().setPreferredChannel(Channel::beta);
    EXPECT_EQ(updater().manualDownloadURL(), std::nullopt);
    // Confirms any dialog that has a confirm button. If a download were offered after all, it
    // would be accepted and show up in the opened URLs as well.
    answers.answer = [](const ShortcutDialog& dialog) { return dialog.confirm ? Role::confirm : Role::cancel; };
    updater().checkForUpdates(nullptr);
    sim().settle();
    EXPECT_TRUE(answers.presented.empty());
    EXPECT_TRUE(sim().session().openedURLs().empty());
}

TEST_F(UpdaterTest, ACheckBeforeTheUpdaterIsReadyStartsByItself) {
    started();
    // Readiness is withdrawn after the launch check, so the updater is started but cannot check.
    // The request below is then remembered instead of being dropped or treated as a start failure.
    framework().setReady(false);
    sim().settle();
    updater().checkForUpdates(nullptr);
    EXPECT_TRUE(messageIs(KestruneUpdater::kGettingReady));
    // Waiting alone must not force the check through; the count stays at the launch check until
    // the framework is ready.
    sim().advance(3);
    EXPECT_EQ(framework().feedRequests().size(), 1u) << "only the launch check so far";
    // The cycle and the choice are set before readiness returns, because the deferred check then
    // starts without another call from the test.
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    framework().setChoice(UpdateChoice::dismiss);
    framework().setReady(true);
    sim().advance(1);
    EXPECT_EQ(framework().feedRequests().size(), 2u) << "started once the updater could check";
    // More time passes while the updater stays ready. If the remembered request were not cleared
    // when used, a third feed request would appear here.
    sim().advance(3);
    EXPECT_EQ(framework().feedRequests().size(), 2u) << "one deferred check per request";
    EXPECT_TRUE(messageIs(KestruneUpdater::kReady)) << "dismissed";
}

TEST_F(UpdaterTest, ACheckDuringACycleBringsItsWindowForward) {
    started();
    // A held cycle keeps its session open until releaseHeld(), which gives the test time to look
    // at the state in between and to ask a second time.
    framework().enqueue(Cycle::held());
    updater().checkForUpdates(nullptr);
    sim().settle();
    EXPECT_TRUE(updater().sessionInProgress.get());
    EXPECT_EQ(updater().manualCheckTitle(), "Update status\u2026");
    EXPECT_FALSE(updater().canChangeChannel());
    // With a session open, the check only brings the existing window to the front. The feed count
    // stays at 2: the launch check and the held one.
    updater().checkForUpdates(nullptr);
    EXPECT_TRUE(messageIs(KestruneUpdater::kAlreadyInProgress));
    EXPECT_EQ(framework().shown().back().kind, SimulatedUpdateFramework::Shown::Kind::front);
    EXPECT_EQ(framework().feedRequests().size(), 2u);
    framework().releaseHeld();
    sim().settle();
    EXPECT_FALSE(updater().sessionInProgress.get());
}

TEST_F(UpdaterTest, ItemsOfAnotherChannelAreRefused) {
    struct Case {
        Channel preferred;
        std::optional<std::string> itemChannel;
        bool proceeds;
    };
    // Stable accepts an item with no channel or with "stable". Beta needs the exact text "beta",
    // so an item with no channel and one marked "Beta" are both refused.
    const Case cases[] = {
        {Channel::stable, std::nullopt, true}, {Channel::stable, "stable", true},
        {Channel::beta, "beta", true},         {Channel::beta, std::nullopt, false},
        {Channel::beta, "Beta", false},
    };
    auto& u = started();
    for (const auto& c : cases) {
        // Assigned directly, so that each row changes only the value the decision reads and does
        // not go through setPreferredChannel().
        u.preferredChannel = c.preferred;
        UpdateFeedItem item;
        item.channel = c.itemChannel;
        // mayProceed() returns an optional error: empty means go on, a value means refused. This
        // is why the expectation compares the negated result.
        const auto refusal = u.mayProceed(u.controller->updater(), item);
        EXPECT_EQ(!refusal, c.proceeds) << toString(c.preferred) << " " << c.itemChannel.value_or("-");
        if (refusal) {
            EXPECT_EQ(*refusal, (UpdateError{"Kestrune.UpdateChannel", 1, KestruneUpdater::kChannelErrorText}));
        }
    }
    // The framework leaves out items of channels that are not allowed; an item that reaches the
    // question anyway aborts the cycle.
    u.preferredChannel = Channel::beta;
    // Beta has to be named to the framework, while stable names no channel and returns an empty
    // set.
    EXPECT_EQ(u.allowedChannels(u.controller->updater()), (std::set<std::string>{"beta"}));
    u.preferredChannel = Channel::stable;
    EXPECT_TRUE(u.allowedChannels(u.controller->updater()).empty());
    // Another updater is refused whatever it offers.
    auto stranger = framework().makeController(u);
    EXPECT_TRUE(u.mayProceed(stranger->updater(), UpdateFeedItem{}));
    EXPECT_EQ(u.feedURL(stranger->updater()), std::nullopt);
}

TEST_F(UpdaterTest, TheBetaChannelReadsTheTestingFeed) {
    started();
    updater().setPreferredChannel(Channel::beta);
    EXPECT_TRUE(messageIs("Beta updates are shown. Check for updates to see the latest beta."));
    // The choice is written to the defaults as soon as it is made, before any check runs.
    EXPECT_EQ(defaults().string(UpdateChannelPreference::kKey), std::optional<std::string>("beta"));
    framework().enqueue(Cycle::found("2", "1.1.0-beta", "beta"));
    framework().setChoice(UpdateChoice::dismiss);
    updater().checkForUpdates(nullptr);
    sim().settle();
    EXPECT_EQ(framework().feedRequests().back(), "https://updates.test/testing/appcast.xml");
    EXPECT_EQ(updater().manualDownloadURL(), "https://updates.test/testing/");
    ASSERT_FALSE(framework().shown().empty());
    // Choosing the channel already chosen changes nothing, not even the message.
    updater().message = "kept";
    updater().setPreferredChannel(Channel::beta);
    EXPECT_TRUE(messageIs("kept"));
    updater().setPreferredChannel(Channel::stable);
    EXPECT_TRUE(messageIs("Stable updates are shown. Check for updates to see the latest release."));
}

TEST_F(UpdaterTest, AFoundUpdateInstallsAtOnceWhileLightroomIsClosed) {
    started();
    // No choice is set, and the simulated user then accepts the update. Tests that need another
    // outcome set a choice, or std::nullopt to leave the window open.
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    updater().checkForUpdates(nullptr);
    sim().settle();
    ASSERT_EQ(framework().installed().size(), 1u);
    EXPECT_EQ(framework().installed()[0].version, "2");
    EXPECT_EQ(framework().relaunches(), 1);
    EXPECT_TRUE(answers.presented.empty()) << "no question without Lightroom";
    // The pending version is the build "2", not the display version "1.1.0". It is still set here
    // because the simulated relaunch does not end the test process.
    EXPECT_EQ(updater().pendingInstallVersion, std::optional<std::string>("2"));
    EXPECT_TRUE(messageIs("Downloading a Kestrune update\u2026"));
    // The record asks for Lightroom to be reopened after the update, so it is not written when
    // Lightroom was not running.
    EXPECT_FALSE(defaults().contains(UpdateLightroomReturn::kKey));
}

// The update is found, the relaunch is postponed and its continuation held, and the user agrees to
// close Lightroom. The install then waits for the application to really quit, since a request to
// quit may be refused or delayed by Lightroom's own dialogs.
TEST_F(UpdaterTest, AnUpdateWaitsForLightroomAndAsksOnce) {
    started();
    auto lightroom = startLightroom();
    lightroom->setQuitsOnRequest(false);  // Lightroom asks its own questions first
    answers.answer = [](const ShortcutDialog&) { return Role::confirm; };
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    updater().checkForUpdates(nullptr);
    sim().settle();
    ASSERT_EQ(answers.presented.size(), 1u);
    const auto& question = answers.presented[0];
    EXPECT_EQ(question.title, "Finish updating Kestrune?");
    EXPECT_EQ(question.detail, "Lightroom must close to install the update. The current Undo/Redo history will end. "
                               "Kestrune will update the plug-in and reopen Lightroom afterwards. Choose Later to "
                               "continue after Lightroom closes normally, without reopening it automatically.");
    EXPECT_EQ(question.confirmLabel, "Close Lightroom and Update");
    EXPECT_EQ(question.cancelLabel, std::optional<std::string>("Later"));
    EXPECT_EQ(lightroom->terminateRequests(), 1);
    EXPECT_TRUE(updater().waitingForLightroom.get());
    EXPECT_TRUE(messageIs("Waiting for Lightroom to close. Complete its dialogs to continue the update."));
    EXPECT_EQ(updater().manualCheckTitle(), "Finish Updating\u2026");
    EXPECT_FALSE(updater().canChangeChannel());
    EXPECT_TRUE(framework().installed().empty());
    // The record is written when the user agrees, before Lightroom has closed. It carries the
    // build, the channel and the creation time, which equals the clock's present value because no
    // simulated time passes between writing and reading.
    const auto record = defaults().dictionary(UpdateLightroomReturn::kKey);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("version"), PlistValue("2"));
    EXPECT_EQ(record->at("channel"), PlistValue("stable"));
    EXPECT_EQ(record->at("created"), PlistValue(platform().clock.now()));

    // Another application quitting changes nothing; Lightroom quitting lets the install go.
    sim().session().terminateApplication(sim().session().launchApplication(std::string("com.example.other"), "Other"));
    sim().settle();
    EXPECT_TRUE(framework().installed().empty());
    sim().lightroom().quit();
    sim().settle();
    ASSERT_EQ(framework().installed().size(), 1u);
    EXPECT_EQ(framework().relaunches(), 1);
    EXPECT_FALSE(updater().waitingForLightroom.get());
    // The observer has to go once the install is released; left in place, it could react to a
    // later quit.
    EXPECT_FALSE(updater().terminationObserver);
    EXPECT_EQ(answers.presented.size(), 1u) << "asked once";
}

// Later keeps the install held and sends Lightroom no request to close. It also writes no
// reopening record, unlike the confirmed case.
TEST_F(UpdaterTest, LaterKeepsWaitingAndAManualCheckAsksAgain) {
    started();
    startLightroom();
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    updater().checkForUpdates(nullptr);
    sim().settle();
    ASSERT_EQ(answers.presented.size(), 1u);
    EXPECT_TRUE(messageIs("The update is ready. Close Lightroom now, or keep working until it closes."));
    EXPECT_EQ(framework().feedRequests().size(), 2u);
    // While an install is held, a manual check repeats the question instead of asking the feed, so
    // the feed count stays at 2 and the dialogs go from 1 to 2.
    updater().checkForUpdates(nullptr);
    sim().settle();
    EXPECT_EQ(answers.presented.size(), 2u) << "the question again";
    EXPECT_EQ(framework().feedRequests().size(), 2u) << "and no check";
    sim().lightroom().quit();
    sim().settle();
    EXPECT_EQ(framework().installed().size(), 1u);
    EXPECT_FALSE(defaults().contains(UpdateLightroomReturn::kKey)) << "after Later Lightroom is not reopened";
}

TEST_F(UpdaterTest, AnAbortDropsTheHeldInstallAndTheApproval) {
    started();
    startLightroom()->setQuitsOnRequest(false);
    answers.answer = [](const ShortcutDialog&) { return Role::confirm; };
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    updater().checkForUpdates(nullptr);
    sim().settle();
    ASSERT_TRUE(defaults().contains(UpdateLightroomReturn::kKey));
    auto& u = updater();
    // Called directly in place of the framework, while the continuation is held and the reopening
    // record is stored. Everything tied to the pending install must be cleared together: the
    // flags, the version, the observer, the continuation and the record.
    u.didAbort(u.controller->updater(), UpdateErrors::make(UpdateErrors::installFailed, "failed"));
    EXPECT_FALSE(u.waitingForLightroom.get());
    EXPECT_FALSE(u.pendingInstallVersion);
    EXPECT_FALSE(u.terminationObserver);
    EXPECT_FALSE(u.relaunchHandoff().completion);
    EXPECT_FALSE(defaults().contains(UpdateLightroomReturn::kKey));
    EXPECT_TRUE(messageIs(KestruneUpdater::kAborted));
    // Lightroom quitting is what would have released the install, so this shows that the
    // continuation was really dropped and not just hidden by the flags.
    sim().lightroom().quit();
    sim().settle();
    EXPECT_TRUE(framework().installed().empty()) << "the dropped continuation never runs";
}

// Calls the relaunch callback directly with counting continuations, to tell which of two held
// installs runs.
TEST_F(UpdaterTest, ASecondRelaunchQuestionReplacesTheHeldInstall) {
    auto& u = started();
    startLightroom();
    auto& own = u.controller->updater();
    UpdateFeedItem item;
    item.version = "2";
    int first = 0;
    int second = 0;
    EXPECT_TRUE(u.shouldPostponeRelaunch(own, item, [&] { ++first; }));
    sim().settle();
    EXPECT_EQ(answers.presented.size(), 1u);
    const auto observer = u.terminationObserver;
    ASSERT_TRUE(observer);
    // The new continuation takes the place of the first, which is never called: after Lightroom
    // quits, first is 0 and second is 1. The observer is reused, because two of them could release
    // the install twice.
    EXPECT_TRUE(u.shouldPostponeRelaunch(own, item, [&] { ++second; }));
    sim().settle();
    EXPECT_EQ(answers.presented.size(), 2u) << "offered again";
    EXPECT_EQ(u.terminationObserver, observer) << "still one termination observer";
    sim().lightroom().quit();
    sim().settle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Without Lightroom the relaunch is not postponed and nothing is asked.
    EXPECT_FALSE(u.shouldPostponeRelaunch(own, item, [] {}));
    sim().settle();
    EXPECT_EQ(answers.presented.size(), 2u);
    // An item the effective channel does not accept is held back without a continuation.
    item.channel = "beta";
    EXPECT_TRUE(u.shouldPostponeRelaunch(own, item, [] {}));
    EXPECT_TRUE(messageIs("Finish the current installation before switching channels."));
}

TEST_F(UpdaterTest, SkipAndDismissKeepOrForgetTheSkippedVersions) {
    started();
    // Seeded by the test, so that the last lines can show the major version is kept along with the
    // ordinary one.
    defaults().set(UpdateFrameworkKeys::kSkippedMajorVersion, "9");
    framework().setChoice(UpdateChoice::skip);
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    updater().checkForUpdates(nullptr);
    sim().settle();
    EXPECT_TRUE(messageIs("Version 1.1.0 skipped."));
    // The message shows the display version 1.1.0, while the stored value is the build "2", which
    // the next check compares.
    EXPECT_EQ(defaults().string(UpdateFrameworkKeys::kSkippedVersion), std::optional<std::string>("2"));
    // A background check leaves the skipped version out.
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    // Goes through the framework's updater and not checkForUpdates(), because a background check
    // honours the skipped version.
    updater().controller->updater().checkForUpdatesInBackground();
    sim().settle();
    EXPECT_TRUE(messageIs("No new updates found."));
    // A dismissed update keeps the values noted before the user's check, even when the cycle lost them.
    framework().setChoice(std::nullopt);
    framework().enqueue(Cycle::found("3", "1.2.0", std::nullopt));
    updater().checkForUpdates(nullptr);
    sim().settle();
    // Removes the skipped version in the middle of the cycle. After the dismissal "2" is back,
    // which can only come from the copy noted when the user's check began.
    defaults().remove(UpdateFrameworkKeys::kSkippedVersion);
    framework().answer(UpdateChoice::dismiss);
    sim().settle();
    EXPECT_TRUE(messageIs(KestruneUpdater::kReady));
    EXPECT_EQ(defaults().string(UpdateFrameworkKeys::kSkippedVersion), std::optional<std::string>("2"));
    EXPECT_EQ(defaults().string(UpdateFrameworkKeys::kSkippedMajorVersion), std::optional<std::string>("9"));
}

TEST_F(UpdaterTest, AutomaticDownloadsInstallAtOnceOnlyWhenSwitchedOn) {
    auto& u = started();
    framework().setChoice(std::nullopt);
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    u.controller->updater().checkForUpdatesInBackground();
    sim().settle();
    ASSERT_EQ(framework().shown().size(), 1u) << "the found-update window";
    framework().answer(UpdateChoice::dismiss);
    sim().settle();

    u.controller->updater().setAutomaticallyDownloadsUpdates(true);
    // The choice is still std::nullopt, so an update shown in a window would stay unanswered. One
    // install therefore proves that no window was needed.
    framework().enqueue(Cycle::found("2", "1.1.0", std::nullopt));
    u.controller->updater().checkForUpdatesInBackground();
    sim().settle();
    EXPECT_EQ(framework().installed().size(), 1u) << "no window, installed at once";

    // Switched off: the install-on-quit report is answered no and nothing is scheduled.
    u.controller->updater().setAutomaticallyDownloadsUpdates(false);
    bool ran = false;
    UpdateFeedItem item;
    // Answering false means the updater does not take over the install, so the callback it was
    // handed must never run, not even after the simulation has settled.
    EXPECT_FALSE(u.willInstallOnQuit(u.controller->updater(), item, [&] { ran = true; }));
    sim().settle();
    EXPECT_FALSE(ran);
}

TEST_F(UpdaterTest, AChannelSwitchInstallsTheOtherBuildOfTheSameVersion) {
    auto& u = started();
    // The same version is not offered on an ordinary check.
    u.setPreferredChannel(Channel::beta);
    // Offers the installed build number under the beta channel. An ordinary check treats an equal
    // build as nothing new, even though the channel differs.
    framework().enqueue(Cycle::found(u.installedBuild(), "1.0.0-beta", "beta"));
    u.checkForUpdates(nullptr);
    sim().settle();
    EXPECT_TRUE(framework().installed().empty());
    EXPECT_TRUE(messageIs("No new updates found."));

    ASSERT_TRUE(u.canSwitchChannel());
    // A copy of the list as it stood before the switch. Its last entry is the controller in use
    // until now, which the switch must replace.
    const auto controllersBefore = framework().controllers();
    framework().enqueue(Cycle::found(u.installedBuild(), "1.0.0-beta", "beta"));
    // Keeps the found update open, so that the requested channel and the blocked second switch can
    // be read before the answer.
    framework().setChoice(std::nullopt);
    u.installOtherChannel();
    sim().settle();
    EXPECT_NE(u.controller, controllersBefore.back()) << "a fresh controller for the switch";
    EXPECT_EQ(u.requestedChannel.get(), std::optional<Channel>(Channel::beta));
    EXPECT_TRUE(messageIs("The selected version is available."));
    EXPECT_FALSE(u.canSwitchChannel());
    framework().answer(UpdateChoice::install);
    sim().settle();
    ASSERT_EQ(framework().installed().size(), 1u);
    EXPECT_EQ(framework().installed()[0].channel, std::optional<std::string>("beta"));
}

TEST_F(UpdaterTest, AChannelSwitchThatFindsNothingRestoresAFreshController) {
    auto& u = started();
    u.setPreferredChannel(Channel::beta);
    framework().enqueue(Cycle::none());
    u.installOtherChannel();
    // Taken before the simulation settles, so it is the controller that runs the switch check.
    // Comparing it later shows that it was replaced once the check ended without an update.
    const auto switching = u.controller;
    sim().settle();
    EXPECT_FALSE(u.requestedChannel.get());
    EXPECT_TRUE(messageIs("No new updates found."));
    EXPECT_NE(u.controller, switching) << "rebuilt after the switch check";
    EXPECT_FALSE(u.discardChannelDownload);
    EXPECT_TRUE(u.canChangeChannel());
    // With no switch requested the standard comparison is used.
    EXPECT_FALSE(u.versionComparator(u.controller->updater()));
}

TEST_F(UpdaterTest, SupportLinesSayYesAndNo) {
    auto& u = started();
    // Removes the display version, so the support line shows a dash in its place and is still
    // complete.
    testing::editInfo(sim(), {{"CFBundleShortVersionString", std::nullopt}});
    const auto lines = u.diagnosticLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Updates: shows stable, installed \u2014 is a stable build, configured: yes, started: yes, "
                        "checks automatically: yes, installs automatically: no");
    EXPECT_EQ(lines[1], "Update state: session in progress no, waiting for Lightroom no, pending install none, last "
                        "message: No new updates found.");
    testing::editInfo(sim(), {{KestruneUpdater::kReleaseChannelKey, PlistValue("Beta")}});
    EXPECT_EQ(u.installedChannel(), Channel::stable) << "only the exact text names beta";
}

// Covers two points of failure: a feed that cannot be read, and an update that is found but fails
// its signature check on download. Both end in the same message, with nothing installed and the
// session closed.
TEST_F(UpdaterTest, AFailedCheckSaysSo) {
    started();
    framework().enqueue(Cycle::aborted(UpdateErrors::make(UpdateErrors::feedInvalid, "bad feed")));
    updater().checkForUpdates(nullptr);
    sim().settle();
    EXPECT_TRUE(messageIs(KestruneUpdater::kAborted));
    auto found = Cycle::found("2", "1.1.0", std::nullopt);
    found.downloadError = UpdateErrors::make(UpdateErrors::signatureInvalid, "bad signature");
    framework().enqueue(found);
    // Cleared so that the text left by the first failure cannot satisfy the second expectation.
    updater().message = "";
    updater().checkForUpdates(nullptr);
    sim().settle();
    EXPECT_TRUE(messageIs(KestruneUpdater::kAborted));
    EXPECT_TRUE(framework().installed().empty());
    EXPECT_FALSE(updater().sessionInProgress.get());
}

}  // namespace
}  // namespace kestrune
