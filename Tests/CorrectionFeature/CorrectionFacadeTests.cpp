/*
 * Runs the correction controls end to end against a simulated desktop, Lightroom and plug-in
 * module. Key and mouse events enter through the event stream, the models hold or release a mode,
 * and they exchange small text files with the module in the plug-in folder. Simulated time moves
 * when a test advances it, so polls, timeouts and module answers need an advance before they can
 * be checked. The first tests cover the facade and its lazily made models; the later ones drive
 * the models directly through holds, lost events, clock changes and failures.
 */
#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "CorrectionFeature/MaskPresentationController.hpp"
#include "Platform/Files.hpp"
#include "Platform/Unicode.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace kestrune {
namespace {

class CorrectionFacadeTest : public testing::PlatformTest {
protected:
    // Tests start with Accessibility granted and Lightroom running in its develop module; a test
    // that needs another state changes it after this.
    CorrectionFacadeTest() {
        FrontmostTracker::shared();
        sim().session().setTrusted(true, false);
        sim().lightroom().install();
        sim().lightroom().setModule("develop");
        sim().lightroom().start(true);
    }
    std::filesystem::path folder(const char* name) { return sim().home().pluginExchange() / name; }
    // Takes the last line of the client file, or "" if there is no file. The search starts at size
    // - 2 to skip the closing line feed: for "a\nenabled\n", ten characters, it finds the one at 1
    // and takes the 7 characters from 2 on. The text must end with a line feed.
    std::string clientWord(const char* name) {
        auto text = Files::readRegularFile(folder(name) / "client", 256);
        if (!text) return "";
        auto end = text->rfind('\n', text->size() - 2);
        return text->substr(end + 1, text->size() - end - 2);
    }
    // Reads the second line, the text between the first two line feeds, as seconds; without a file
    // there is no time.
    std::optional<double> clientTime(const char* name) {
        auto text = Files::readRegularFile(folder(name) / "client", 256);
        if (!text) return std::nullopt;
        auto first = text->find('\n');
        return std::stod(text->substr(first + 1, text->find('\n', first + 1) - first - 1));
    }
    // When the crop intent was written: its fourth line.
    std::optional<double> cropIntentTime() {
        // A missing intent becomes empty text, which has too few lines and so gives no time rather
        // than an error.
        const auto intent = Files::readRegularFile(folder("KestruneCropScrub") / "intent", 1024).value_or("");
        const auto fields = Unicode::splitAtLineFeeds(intent);
        if (fields.size() < 4) return std::nullopt;
        return Unicode::parseDecimal(fields[3]);
    }
};

TEST_F(CorrectionFacadeTest, ANewFacadeCostsNothing) {
    // The first flag selects white balance and the second crop; with both false the control is the
    // exposure one.
    EmbeddedCorrectionControl exposure(false, false);
    EXPECT_FALSE(exposure.enabled());
    EXPECT_FALSE(exposure.locked());
    EXPECT_EQ(exposure.message(), "");
    EXPECT_EQ(exposure.formattedValue(), "\u2014 EV");
    // Switching off a control that was never on must neither build a model nor create its exchange
    // folder.
    exposure.setEnabled(false, "en", 200);
    EXPECT_FALSE(exposure.model());
    EXPECT_FALSE(std::filesystem::exists(folder("KestruneQuorvale")));
    EmbeddedCorrectionControl crop(false, true);
    crop.setEnabled(false, "en", 200);
    EXPECT_FALSE(crop.cropModel());
    EXPECT_FALSE(std::filesystem::exists(folder("KestruneCropScrub")));
}

TEST_F(CorrectionFacadeTest, SettingsBeforeTheFirstSwitchOnAreAppliedThen) {
    EmbeddedCorrectionControl wb(true, false);
    wb.setCrossMode(true);
    const auto key = *ScrubActivationKey::make(33, "\u00FC");
    // No model exists yet, so the facade has to keep the cross mode and the key until the first
    // switch-on builds one.
    wb.setActivationKey(key);
    wb.setSensitivity(79.9);
    wb.setEnabled(true, "en", 300);
    ASSERT_TRUE(wb.model());
    EXPECT_TRUE(wb.enabled());
    EXPECT_TRUE(wb.model()->crossMode());
    EXPECT_EQ(wb.model()->keys().binding(), key);
    // The 300 passed with the switch-on counts, not the 79.9 set before it.
    EXPECT_EQ(wb.model()->unitsPerEV(), 300);
    EXPECT_EQ(defaults().string("quorLanguage"), "en");
    // Neither 500.1 nor NaN is taken over and the old 300 stays, while 80 below is accepted.
    wb.setSensitivity(500.1);
    wb.setSensitivity(std::nan(""));
    EXPECT_EQ(wb.model()->unitsPerEV(), 300);
    wb.setSensitivity(80);
    EXPECT_EQ(wb.model()->unitsPerEV(), 80);

    EmbeddedCorrectionControl crop(false, true);
    crop.setCropToggleKey(true);
    crop.setEnabled(true, "en", 200);
    EXPECT_TRUE(crop.cropModel()->toggleKey());
    // Crop uses a sixteenth of the common sensitivity: 200 / 16 = 12.5, and 80 / 16 = 5 below.
    EXPECT_EQ(crop.cropModel()->unitsPerDegree, 12.5);
    crop.setSensitivity(80);
    EXPECT_EQ(crop.cropModel()->unitsPerDegree, 5);
    // A crop control has no exposure value to show, so its text stays the dash.
    EXPECT_EQ(crop.formattedValue(), "\u2014 EV");
    EXPECT_EQ(crop.cropModel()->keys().binding(), ScrubActivationKey::standard()) << "the facade's own key is passed on";
}

TEST_F(CorrectionFacadeTest, MessagesNameTheApplicationAndValuesAreFormatted) {
    // The obstacles are removed one after the other: first the permission is missing, then the
    // event tap is refused, then the same call succeeds.
    sim().session().setTrusted(false, false);
    EmbeddedCorrectionControl exposure(false, false);
    exposure.setEnabled(true, "en", 200);
    EXPECT_FALSE(exposure.enabled());
    EXPECT_EQ(exposure.message(), "Allow Accessibility for Kestrune");
    sim().session().setTrusted(true, false);
    sim().eventStream().setRefusesTaps(true);
    exposure.setEnabled(true, "en", 200);
    EXPECT_EQ(exposure.message(), "macOS stopped control \u2014 enable the experiment again");
    sim().eventStream().setRefusesTaps(false);
    exposure.setEnabled(true, "en", 200);
    EXPECT_TRUE(exposure.enabled());
    // Values are rounded to two decimals and carry a sign even at zero, so 0.347 reads +0.35.
    for (auto [value, text] : {std::pair{0.347, "+0.35 EV"}, {-1.0, "-1.00 EV"}, {0.0, "+0.00 EV"}}) {
        exposure.model()->exposure = value;
        EXPECT_EQ(exposure.formattedValue(), text);
    }
}

TEST_F(CorrectionFacadeTest, WillChangeNoticesAreForwarded) {
    EmbeddedCorrectionControl exposure(false, false);
    int notices = 0;
    auto subscription = exposure.objectWillChange().subscribe([&] { ++notices; });
    exposure.setEnabled(true, "en", 200);
    // Taken after the switch-on, whose number of notices is open, so that the single field change
    // below can be counted exactly.
    const int afterSwitch = notices;
    EXPECT_GE(afterSwitch, 2) << "the companion's changes and the switch's own";
    exposure.model()->lockedMode = true;
    EXPECT_EQ(notices, afterSwitch + 1);
}

// Adds a running exposure module that answers in the exchange folder, without which a model would
// find no connection. Modules for the other corrections are started by the tests that need them.
class CompanionTest : public CorrectionFacadeTest {
protected:
    CompanionTest() {
        module = SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::exposure, sim().lightroom(),
                                                         sim().home().pluginExchange(), sim().clock());
        module->start(sim().runLoop());
    }
    // Settles after the event, so its effects on the model can be checked as soon as this returns.
    void key(std::uint16_t code, bool down) {
        sim().eventStream().inject(SessionEvent::keyboard(code, down));
        sim().settle();
    }
    // The plug-in's crop module, answering the crop folder.
    std::unique_ptr<SimulatedCorrectionModule> startCropModule() {
        // The caller owns the module and has to keep it for as long as the crop folder should be
        // answered.
        auto crop = SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::crop, sim().lightroom(),
                                                             sim().home().pluginExchange(), sim().clock());
        crop->start(sim().runLoop());
        return crop;
    }
    std::unique_ptr<SimulatedCorrectionModule> module;
};

TEST_F(CompanionTest, SwitchingOnAndOffAndTheClientHeartbeat) {
    auto model = CompanionModel::make(false);
    // Making the model already writes the client file, with the word "disabled", before anything
    // is switched on.
    EXPECT_EQ(clientWord("KestruneQuorvale"), "disabled");
    EXPECT_EQ(model->message.get(), "Control disabled");
    model->setEnabled(true);
    EXPECT_EQ(clientWord("KestruneQuorvale"), "enabled");
    const auto first = *clientTime("KestruneQuorvale");
    sim().advance(1.0);
    // The last write may be up to one poll of 0.1 s old, hence the margin of 0.15.
    EXPECT_NEAR(*clientTime("KestruneQuorvale") - first, 1.0, 0.15) << "rewritten about ten times a second";
    EXPECT_EQ(model->message.get(), "Hold W or press Double W");
    auto tap = model->tap();
    model->setEnabled(true);  // no change
    // The same tap shows that a repeated switch-on does not tear down and rebuild it.
    EXPECT_EQ(model->tap(), tap);
    model->setEnabled(false);
    EXPECT_EQ(clientWord("KestruneQuorvale"), "disabled");
    EXPECT_FALSE(model->hasTap());
    const auto off = clientTime("KestruneQuorvale");
    sim().advance(0.5);
    EXPECT_EQ(clientTime("KestruneQuorvale"), off) << "no longer rewritten";
    // A silent module leaves its last status to age for 0.6 s, so the model finds no live partner
    // when it is switched on again.
    module->switches().silent = true;
    sim().advance(0.6);
    model->setEnabled(true);
    sim().advance(0.2);
    EXPECT_EQ(model->message.get(), "No connection to the separate module");
}

// The white-balance heartbeat rewrites "axis" and "client" whole at every idle poll: each names the
// module's current run and the time of this poll, never what an earlier poll wrote.
TEST_F(CorrectionFacadeTest, TheWhiteBalanceHeartbeatNamesTheCurrentRunAndTime) {
    auto module = SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::whiteBalance, sim().lightroom(),
                                                          sim().home().pluginExchange(), sim().clock());
    module->start(sim().runLoop());
    auto model = CompanionModel::make(true);
    model->setEnabled(true);
    sim().advance(0.3);
    auto lines = [&](const char* name) {
        std::vector<std::string> result;
        if (auto text = Files::readRegularFile(folder("KestruneWhiteBalanceScrub") / name, 256)) {
            for (auto line : Unicode::splitAtLineFeeds(*text)) result.emplace_back(line);
        }
        return result;
    };
    // Expects exactly six digits after the point, as in "1800000000.000000".
    auto sixDecimals = [](const std::string& time) {
        const auto point = time.find('.');
        return point != std::string::npos && time.size() - point - 1 == 6;
    };
    // The first round checks the module's first run and the second the run after the restart, so a
    // value kept from an earlier poll would fail there.
    for (int round = 0; round < 2; ++round) {
        const std::string generation = module->generation();
        const double now = sim().clock().now();
        auto axis = lines("axis");
        ASSERT_EQ(axis.size(), 5u);
        EXPECT_EQ(axis[0], "v1");
        EXPECT_EQ(axis[1], generation);
        EXPECT_TRUE(sixDecimals(axis[2])) << axis[2];
        EXPECT_NEAR(std::stod(axis[2]), now, 0.15);
        EXPECT_EQ(axis[3], "undecided");
        // The empty fifth entry shows that the text ends with a line feed.
        EXPECT_EQ(axis[4], "");
        auto client = lines("client");
        ASSERT_EQ(client.size(), 4u);
        EXPECT_EQ(client[0], "v1");
        EXPECT_TRUE(sixDecimals(client[1])) << client[1];
        EXPECT_NEAR(std::stod(client[1]), now, 0.15);
        EXPECT_EQ(client[2], "enabled");
        // A new run of the module between two polls: the next heartbeat names it.
        module->restart();
        // Long enough for several idle polls, so the second round finds files written after the
        // restart.
        sim().advance(0.3);
        // If the restart kept its generation, the second round could not tell a fresh file from a
        // stale one.
        ASSERT_NE(module->generation(), generation);
    }
    model->setEnabled(false);
    auto client = lines("client");
    ASSERT_EQ(client.size(), 4u);
    EXPECT_EQ(client[2], "disabled");
}

TEST_F(CompanionTest, PollsTenTimesASecondWhileIdleAndThirtyWhileARunningSegmentNeedsThem) {
    auto model = CompanionModel::make(false);
    model->setEnabled(true);
    sim().advance(0.3);
    // Idle: every poll refreshes the client file, so its times count the polls.
    std::set<double> heartbeats;
    // Steps of 10 ms are finer than the 100 ms poll, so no write is missed, and the set drops
    // repeated times. One second gives about 10 distinct times; 9 and 11 allow for where the first
    // poll falls.
    for (int step = 0; step < 100; ++step) {
        sim().advance(0.01);
        heartbeats.insert(*clientTime("KestruneQuorvale"));
    }
    EXPECT_GE(heartbeats.size(), 9u);
    EXPECT_LE(heartbeats.size(), 11u);
    // Held with a running segment: a request packet at every poll, right from the key press.
    key(13, true);
    SessionEvent move = SessionEvent::mouse(SessionEventType::mouseMoved, Point{700, 500});
    move.setDoubleField(SessionEventField::deltaX, 10);
    sim().eventStream().inject(move);
    // Gives the module time to answer, after which the gesture is active.
    sim().advance(0.3);
    ASSERT_EQ(model->gesture().phase(), ScrubGesture::Phase::active);
    const auto before = model->gesture().sequence();
    sim().advance(1.0);
    // The sequence number rises by one with a request, so its growth over one second is the poll
    // rate.
    EXPECT_NEAR(static_cast<double>(model->gesture().sequence() - before), 30, 1);
    // Released: back to ten polls a second.
    key(13, false);
    sim().advance(0.3);
    ASSERT_EQ(model->gesture().phase(), ScrubGesture::Phase::idle);
    // Without this the times gathered in the first idle phase would be counted again.
    heartbeats.clear();
    for (int step = 0; step < 100; ++step) {
        sim().advance(0.01);
        heartbeats.insert(*clientTime("KestruneQuorvale"));
    }
    EXPECT_GE(heartbeats.size(), 9u);
    EXPECT_LE(heartbeats.size(), 11u);
}

TEST_F(CompanionTest, SwitchedOffWithTheKeyDownTheTapStaysForItsRelease) {
    auto model = CompanionModel::make(false);
    model->setEnabled(true);
    sim().advance(0.3);
    key(13, true);
    ASSERT_TRUE(model->hold().held());
    model->setEnabled(false);
    // The key-down was swallowed, so the tap must outlive the switch-off to swallow the key-up
    // too; otherwise Lightroom would receive a release without its press.
    EXPECT_TRUE(model->hasTap());
    key(13, false);
    sim().settle();
    EXPECT_FALSE(model->hasTap());
    EXPECT_TRUE(sim().eventStream().received(sim().lightroom().pid()).empty()) << "the key-up was swallowed";
    // A lost key-up: the tap goes once the key has been seen up for more than 0.15 s.
    model->setEnabled(true);
    sim().advance(0.3);
    key(13, true);
    model->setEnabled(false);
    // The key now reads as up, but no key-up event is sent, as when the system loses one.
    sim().eventStream().setKeyState(13, false, false);
    // 0.1 s is still below the 0.15 s limit; the further 0.2 s passes it.
    sim().advance(0.1);
    EXPECT_TRUE(model->hasTap());
    sim().advance(0.2);
    EXPECT_FALSE(model->hasTap());
}

TEST_F(CompanionTest, ALostKeyUpIsRecoveredAsARelease) {
    auto model = CompanionModel::make(false);
    model->setEnabled(true);
    sim().advance(0.3);
    key(13, true);
    sim().advance(0.3);
    // Here the control stays on, so it is the polling that has to notice the key is up and end
    // both the hold and the key's ownership.
    sim().eventStream().setKeyState(13, false, false);
    sim().advance(0.3);
    EXPECT_FALSE(model->hold().held());
    EXPECT_FALSE(model->keys().ownedKey());
    EXPECT_TRUE(sim().logged("missing W release recovered"));
}

TEST_F(CompanionTest, ChangingTheKey) {
    auto model = CompanionModel::make(false);
    model->setEnabled(true);
    sim().advance(0.3);
    // Without a label of its own, key code 33 appears as "[" in the message.
    const auto plain = *ScrubActivationKey::make(33, std::nullopt);
    model->setActivationKey(plain);
    EXPECT_EQ(model->message.get(), "Hold [ or press Double [");
    key(33, true);
    ASSERT_TRUE(model->hold().held());
    model->setActivationKey(plain);  // the same key: nothing happens
    EXPECT_TRUE(model->hold().held());
    // Key code and label together make up the binding, so the same code 33 with a new label is a
    // change and ends the hold under way.
    model->setActivationKey(*ScrubActivationKey::make(33, "\u00FC"));  // another label: the mode ends
    EXPECT_FALSE(model->hold().held());
    EXPECT_TRUE(sim().logged("mode ended: key-rebound"));
}

TEST_F(CompanionTest, LockingFromTheApplication) {
    auto model = CompanionModel::make(false);
    model->setEnabled(true);
    // Silenced before its status files are removed, so that it does not write them again.
    module->switches().silent = true;
    std::filesystem::remove(module->folder() / "status-a");
    std::filesystem::remove(module->folder() / "status-b");
    sim().advance(0.3);
    // Without a status the lock is refused and the message gives the reason.
    model->toggleLockedMode();
    EXPECT_FALSE(model->lockedMode.get());
    EXPECT_EQ(model->message.get(), "No connection to the separate module");
    module->switches().silent = false;
    sim().advance(0.3);
    // Lightroom behind another application: it is activated and has 2 s to come to the front.
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    // The 1.5 s lie inside the 2 s limit: the check at 1.0 s falls before Lightroom arrives and
    // the one at 2.0 s after it.
    sim().session().setRequestedActivationDelay(1.5);
    model->toggleLockedMode();
    EXPECT_TRUE(model->lockedMode.get());
    sim().advance(1.0);
    EXPECT_TRUE(model->lockedMode.get()) << "not ended while Lightroom comes forward";
    sim().advance(1.0);
    EXPECT_TRUE(model->lockedMode.get());
    EXPECT_EQ(ForegroundCursorHold::shared().effectiveFrontmost(), sim().lightroom().application());
    EXPECT_TRUE(ForegroundCursorHold::shared().isHolding()) << "shown once Lightroom came forward";
    model->toggleLockedMode();
    EXPECT_FALSE(model->lockedMode.get());
}

// A wall clock set back (the user changes the date) ends a wait instead of stretching it until the
// clock passes the time the wait began.
TEST_F(CompanionTest, NoWaitLastsUntilAWallClockSetBackPassesItsOldTime) {
    auto model = CompanionModel::make(false);
    model->setEnabled(true);
    sim().advance(0.3);
    // The last heartbeat now seems to lie an hour ahead. Elapsed time is negative, and waiting for
    // it to reach 0.1 s would stop the heartbeat for that hour.
    sim().clock().setNow(sim().clock().now() - 3600);
    sim().advance(0.5);
    EXPECT_NEAR(*clientTime("KestruneQuorvale"), sim().clock().now(), 0.15) << "the heartbeat goes on";

    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    // Far longer than the 2 s limit, so Lightroom does not arrive within this test and the wait
    // has to end by itself.
    sim().session().setRequestedActivationDelay(30);
    model->toggleLockedMode();
    ASSERT_TRUE(model->lockedMode.get());
    sim().clock().setNow(sim().clock().now() - 3600);
    // Covers the full 2 s even if the wait is counted anew from the moment the clock was set back.
    sim().advance(2.5);
    EXPECT_FALSE(model->lockedMode.get()) << "Lightroom's time to come forward is over";
    EXPECT_TRUE(sim().logged("mode ended: foreground"));
}

// Checks four waits in turn: the heartbeat, the banner notice, the intent's refresh and
// Lightroom's coming forward. The clock is set back an hour during each, and the state is cleared
// before the next.
TEST_F(CompanionTest, NoCropWaitLastsUntilAWallClockSetBackPassesItsOldTime) {
    auto cropModule = startCropModule();
    auto crop = CropCompanionModel::make();
    crop->setEnabled(true);
    sim().advance(0.3);
    sim().clock().setNow(sim().clock().now() - 3600);
    sim().advance(0.5);
    EXPECT_NEAR(*clientTime("KestruneCropScrub"), sim().clock().now(), 0.15) << "the heartbeat goes on";

    // With input blocked, pressing the crop key shows a notice instead of starting a hold.
    cropModule->switches().inputMode = "blocked";
    sim().advance(0.3);
    key(7, true);
    key(7, false);
    ASSERT_TRUE(crop->banner()->isVisible());
    EXPECT_EQ(crop->banner()->content().title.text, "Waiting for Lightroom");
    sim().clock().setNow(sim().clock().now() - 3600);
    // Just 0.5 s of the notice's 1.5 s have passed, so it is the clock jump that ends it.
    sim().advance(0.5);
    EXPECT_FALSE(crop->banner()->isVisible()) << "the notice's 1.5 s are over";
    // Input has to be open again, or the lock below would be refused.
    cropModule->switches().inputMode = std::nullopt;
    sim().advance(0.3);

    // A held mode keeps its intent fresh: the intent's fourth line is the time it was written.
    crop->toggleLockedMode();
    ASSERT_TRUE(crop->holding());
    sim().advance(0.3);
    sim().clock().setNow(sim().clock().now() - 3600);
    sim().advance(0.5);
    EXPECT_NEAR(cropIntentTime().value_or(0), sim().clock().now(), 0.15);
    // Ends the hold, so that the last part starts a new one with Lightroom in the background.
    crop->toggleLockedMode();
    ASSERT_FALSE(crop->holding());
    sim().advance(0.3);

    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    sim().session().setRequestedActivationDelay(30);
    crop->toggleLockedMode();
    ASSERT_TRUE(crop->holding());
    sim().clock().setNow(sim().clock().now() - 3600);
    sim().advance(2.5);
    EXPECT_FALSE(crop->holding()) << "Lightroom's time to come forward is over";
}

// The facade's toggle with Lightroom behind another application: while Lightroom comes forward the
// crop poll goes on, so the intent stays fresh and a record that blocks input ends the mode.
TEST_F(CompanionTest, TheCropPollGoesOnWhileLightroomComesForward) {
    auto cropModule = startCropModule();
    auto crop = CropCompanionModel::make();
    crop->setEnabled(true);
    sim().advance(0.3);
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    // Keeps Lightroom away for the whole test, so the mode stays in its waiting phase throughout.
    sim().session().setRequestedActivationDelay(30);
    crop->toggleLockedMode();
    ASSERT_TRUE(crop->holding());
    sim().advance(1.0);
    ASSERT_TRUE(crop->holding()) << "Lightroom still has time to come forward";
    // Written at the toggle alone, the intent would be 1 s old by now, well outside the margin.
    EXPECT_NEAR(cropIntentTime().value_or(0), sim().clock().now(), 0.15) << "the intent went stale";

    cropModule->switches().inputMode = "blocked";
    cropModule->switches().message = "crop-frame-unavailable";
    // About 1.3 s have passed since the toggle, less than the 2 s limit, so the mode ends because
    // of the record and not the timeout.
    sim().advance(0.3);
    EXPECT_FALSE(crop->holding()) << "a record that blocks input waited for Lightroom";
    EXPECT_TRUE(sim().logged("crop cancel: plug-in blocked crop-frame-unavailable"));
}

TEST_F(CompanionTest, AFailedRequestWriteDropsTheMode) {
    auto whiteBalance = SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::whiteBalance, sim().lightroom(),
                                                                 sim().home().pluginExchange(), sim().clock());
    whiteBalance->start(sim().runLoop());
    auto model = CompanionModel::make(true);
    model->setEnabled(true);
    sim().advance(0.3);
    key(13, true);
    ASSERT_TRUE(model->hold().held());
    // "request-tint" cannot be written: a folder stands in its place.
    std::filesystem::create_directories(model->root() / "request-tint" / "x");
    // A single movement of 10 already passes the dead zone of 4 and chooses temperature; the
    // others arrive after the failure and must not bring the mode back.
    for (int i = 0; i < 3; ++i) {
        SessionEvent move = SessionEvent::mouse(SessionEventType::mouseMoved, Point{700, 500});
        move.setDoubleField(SessionEventField::deltaX, 10);
        sim().eventStream().inject(move);
    }
    // The motion chose the axis and the segment's "begin" could not be written.
    EXPECT_FALSE(model->hold().held());
    EXPECT_EQ(model->gesture().phase(), ScrubGesture::Phase::idle);
    EXPECT_EQ(model->message.get(), "No connection to the separate module");
    EXPECT_FALSE(model->banner()->isVisible());
    // The tint goes first and the request follows once that has succeeded, so the module does not
    // see a request that lacks its other half.
    EXPECT_FALSE(std::filesystem::exists(model->root() / "request")) << "no request without its tint";
}

TEST_F(CompanionTest, AnotherCopyOfTheApplicationKeepsTheCorrectionOff) {
    // The second copy, with the same bundle identifier, must be running before the model is made
    // and switched on.
    sim().session().launchApplication(std::string(SimulatedSession::kOwnBundleIdentifier), "Kestrune", false);
    auto model = CompanionModel::make(false);
    EXPECT_FALSE(sim().session().terminationRequested()) << "the application is not ended";
    // Refused without a tap, so two copies do not both take the same keys.
    model->setEnabled(true);
    EXPECT_FALSE(model->enabled.get());
    EXPECT_FALSE(model->hasTap());
    EXPECT_EQ(model->message.get(), "Control disabled");
    EXPECT_TRUE(sim().logged("correction not switched on: another copy of the application is running"));
}

TEST_F(CompanionTest, ShutdownAndSleep) {
    auto model = CompanionModel::make(false);
    model->setEnabled(true);
    sim().advance(0.3);
    key(13, true);
    // W is still down here, so sleep has to end the hold as well as switch the control off.
    sim().session().sleep();
    sim().settle();
    EXPECT_FALSE(model->enabled.get());
    EXPECT_FALSE(model->hold().held());
    model->setEnabled(true);
    model->shutdown();
    EXPECT_EQ(clientWord("KestruneQuorvale"), "disabled");
    // No key-up for W was sent in this test, yet shutdown leaves no tap waiting for one.
    EXPECT_FALSE(model->hasTap());
    EXPECT_TRUE(sim().logged("mode ended: disabled"));
}

TEST_F(CompanionTest, AnotherCorrectionEndsTheHold) {
    auto cropModule = startCropModule();
    auto exposure = CompanionModel::make(false);
    auto crop = CropCompanionModel::make();
    // The order matters: the crop control is switched on second, so its tap comes first and takes
    // key 7 before the exposure tap can.
    exposure->setEnabled(true);
    crop->setEnabled(true);
    sim().advance(0.3);
    key(13, true);
    ASSERT_TRUE(exposure->hold().held());
    key(7, true);  // the crop key: the crop companion's tap is nearer the head and takes it
    sim().advance(0.2);
    // Two corrections must not follow the pointer together, so the newer hold ends the older one
    // although W is still down.
    EXPECT_FALSE(exposure->hold().held());
    EXPECT_TRUE(crop->holding());
    EXPECT_TRUE(sim().logged("mode ended: other-correction"));
}

}  // namespace
}  // namespace kestrune
