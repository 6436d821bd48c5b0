#include "Kestrune/Sync/DirectAutoSyncState.hpp"

#include "Support/PlatformTest.hpp"

#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

namespace kestrune {
namespace {

class DirectAutoSyncStateTest : public testing::PlatformTest {
protected:
    DirectAutoSyncStateTest() {
        lightroom().install("14.1", {"en", "de", "ru"});
        lightroom().setModule("develop");
        lightroom().start();
        sim().windowServer().setPointerLocation(std::nullopt);
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    LightroomLabels labels(const std::string& language) {
        auto text = Files::readRegularFile(lightroom().translatedStringsPath(language), 1 << 24).value_or("");
        return LightroomLabels(LightroomLabels::parse(text), language);
    }
    std::optional<bool> read(const std::string& language = "en") { return state->read(lightroom().pid(), labels(language)); }
    // Reads, lets the search run, and reads again.
    std::optional<bool> search(const std::string& language = "en") {
        EXPECT_FALSE(read(language));
        sim().settle();
        return read(language);
    }
    void restartIn(const std::string& language) {
        lightroom().quit();
        lightroom().setAppleLanguages(std::vector<std::string>{language});
        lightroom().start();
    }

    std::shared_ptr<DirectAutoSyncState> state = std::make_shared<DirectAutoSyncState>();
};

TEST_F(DirectAutoSyncStateTest, ReadsNoneWhileOneSearchRunsThenTheSwitchWithOneRead) {
    lightroom().setAutoSync(true);
    EXPECT_FALSE(read());
    EXPECT_TRUE(state->searching());
    EXPECT_EQ(sim().queues().pendingCount(), 1u);
    EXPECT_FALSE(read());
    EXPECT_EQ(sim().queues().pendingCount(), 1u) << "one search at a time";
    sim().settle();
    EXPECT_FALSE(state->searching());
    EXPECT_TRUE(sim().logged("state-source=direct-switch"));

    sim().accessibility().resetCounters();
    EXPECT_EQ(read(), true);
    EXPECT_EQ(sim().accessibility().messageCount(), 1);
    EXPECT_EQ(sim().accessibility().readCount(AXAttribute::value), 1);
    lightroom().setAutoSync(false);
    EXPECT_EQ(read(), false);
    EXPECT_EQ(sim().queues().pendingCount(), 0u);
}

TEST_F(DirectAutoSyncStateTest, FindsTheSwitchByItsHelpTextInEachLanguage) {
    for (const char* language : {"en", "de", "ru"}) {
        restartIn(language);
        for (bool on : {false, true}) {
            lightroom().setAutoSync(on);
            state = std::make_shared<DirectAutoSyncState>();
            EXPECT_EQ(search(language), on) << language;
        }
    }
}

TEST_F(DirectAutoSyncStateTest, OnlyLightroomsOwnTranslationsNameTheSwitchInAnotherLanguage) {
    restartIn("de");
    lightroom().removeTranslation("de", DirectAutoSyncState::kEnableHelpKey);
    lightroom().setAutoSync(false);  // the switch shows the help text of "Enable"
    EXPECT_FALSE(search("de"));
    lightroom().setAutoSync(true);  // now the one of "Disable"
    state = std::make_shared<DirectAutoSyncState>();
    EXPECT_EQ(search("de"), true);

    lightroom().removeTranslation("de", DirectAutoSyncState::kDisableHelpKey);
    state = std::make_shared<DirectAutoSyncState>();
    EXPECT_FALSE(search("de")) << "neither entry: never found";

    // The English text does not count for a German Lightroom, even with its translations whole.
    lightroom().writeTranslatedStrings("de", SimulatedLightroomStrings::fileText(SimulatedLightroomStrings::table("de")));
    lightroom().autoSyncSwitchNode()->set(AXAttribute::help, DirectAutoSyncState::kDisableHelp);
    state = std::make_shared<DirectAutoSyncState>();
    EXPECT_FALSE(search("de"));
    state = std::make_shared<DirectAutoSyncState>();
    EXPECT_EQ(search("en"), true);
}

TEST_F(DirectAutoSyncStateTest, AcceptsOnlyZeroOrOneAsItsValue) {
    struct Case {
        AutoSyncSwitchMode mode;
        std::optional<bool> read;
    };
    const Case cases[] = {
        {AutoSyncSwitchMode::valueTwo, std::nullopt},
        {AutoSyncSwitchMode::notANumber, std::nullopt},
        {AutoSyncSwitchMode::normal, true},
    };
    lightroom().setAutoSync(true);
    for (const auto& c : cases) {
        lightroom().setAutoSyncSwitchMode(c.mode);
        state = std::make_shared<DirectAutoSyncState>();
        EXPECT_EQ(search(), c.read);
        EXPECT_EQ(state->hasSwitch(), c.read.has_value());
    }
    // A found switch whose value turns bad is dropped, and so is one that stops answering.
    for (auto mode : {AutoSyncSwitchMode::valueTwo, AutoSyncSwitchMode::stopsAnswering}) {
        lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::normal);
        state = std::make_shared<DirectAutoSyncState>();
        ASSERT_EQ(search(), true);
        lightroom().setAutoSyncSwitchMode(mode);
        double before = sim().clock().uptime();
        EXPECT_FALSE(read());
        EXPECT_LE(sim().clock().uptime() - before, 0.0400001) << "bounded by the switch's time-out";
        EXPECT_FALSE(state->hasSwitch());
        EXPECT_FALSE(state->searching()) << "the back-off after a success holds the next search off";
    }
}

TEST_F(DirectAutoSyncStateTest, AHelpTextOfAnotherKindNeverMatches) {
    lightroom().autoSyncSwitchNode()->set(AXAttribute::help, 42);
    EXPECT_FALSE(search());
    lightroom().autoSyncSwitchNode()->set(AXAttribute::help, AXValue::Elements{});
    state = std::make_shared<DirectAutoSyncState>();
    EXPECT_FALSE(search());
}

TEST_F(DirectAutoSyncStateTest, FruitlessSearchesBackOffUpToEightSeconds) {
    const LightroomLabels unknown({}, "de");  // nothing can name the switch
    const int pid = lightroom().pid();
    for (double expected : {3.0, 4.5, 6.0, 7.5, 8.0, 8.0}) {
        EXPECT_FALSE(state->read(pid, unknown));
        ASSERT_TRUE(state->searching());
        sim().settle();
        EXPECT_NEAR(state->nextSearch() - sim().clock().uptime(), expected, 1e-9);
        sim().advance(expected - 0.01);
        EXPECT_FALSE(state->read(pid, unknown));
        EXPECT_FALSE(state->searching()) << "too early for the next search";
        sim().advance(0.01);
    }
    EXPECT_EQ(state->backoff().failures, 6);
    EXPECT_FALSE(read());
    sim().settle();
    EXPECT_EQ(state->backoff().failures, 0);
    EXPECT_NEAR(state->nextSearch() - sim().clock().uptime(), 3.0, 1e-9);
}

TEST_F(DirectAutoSyncStateTest, TheNextSearchWaitsOnUptimeNotOnTheWallClock) {
    const LightroomLabels unknown({}, "de");
    EXPECT_FALSE(state->read(lightroom().pid(), unknown));
    sim().settle();
    sim().clock().setNow(sim().clock().now() - 3600);  // the user sets the clock back an hour
    sim().advance(3.0);
    EXPECT_FALSE(state->read(lightroom().pid(), unknown));
    EXPECT_TRUE(state->searching());
}

TEST_F(DirectAutoSyncStateTest, ARestartedLightroomIsSearchedAtOnceAndAnOldResultIsDropped) {
    ASSERT_EQ(search(), false);
    lightroom().quit();
    lightroom().start();
    EXPECT_FALSE(read()) << "the switch of the old process is forgotten";
    EXPECT_TRUE(state->searching()) << "no waiting for the back-off";
    sim().settle();
    EXPECT_EQ(read(), false);

    // A search for a process that is replaced while it runs does not store its element.
    state = std::make_shared<DirectAutoSyncState>();
    EXPECT_FALSE(read());
    sim().queues().pump();  // the search ran and found the switch; its answer waits for the main loop
    int oldPID = lightroom().pid();
    lightroom().quit();
    lightroom().start();
    ASSERT_NE(lightroom().pid(), oldPID);
    EXPECT_FALSE(read());
    sim().settle();
    EXPECT_FALSE(state->hasSwitch());
    EXPECT_FALSE(state->searching());
    EXPECT_EQ(state->backoff().failures, 0);
}

TEST_F(DirectAutoSyncStateTest, TheRightHandPanelWindowIsSearchedFirst) {
    // A window listed before it holds a look-alike that reads "on"; the real switch is off.
    auto app = sim().accessibility().application(lightroom().pid());
    auto other = app->addChild(AXRole::window, 0);
    other->setFrame(Rect(0, 38, 300, 300));
    other->addChild(AXRole::checkBox)
        ->set(AXAttribute::help, DirectAutoSyncState::kEnableHelp)
        ->set(AXAttribute::value, 1)
        ->setFrame(Rect(10, 50, 20, 20));
    EXPECT_EQ(search(), false);
}

TEST_F(DirectAutoSyncStateTest, UnderThePointerTheSwitchIsFoundWithoutAWalk) {
    auto frame = *lightroom().autoSyncSwitchNode()->frame();
    sim().windowServer().setPointerLocation(Point{frame.origin.x + 4, frame.origin.y + 4});
    sim().accessibility().resetCounters();
    EXPECT_EQ(search(), false);
    EXPECT_EQ(sim().accessibility().readCount(AXAttribute::children), 0);
    EXPECT_EQ(sim().accessibility().hitTestCount(), 1);
}

TEST_F(DirectAutoSyncStateTest, TheFootProbeTriesEveryDistanceAt18PointsBefore32) {
    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::footProbeOnly);
    // A small switch 80 points from the right and 32 from the bottom of the main window, and not
    // at 18: found on the first point of the second row, after the 16 points of the first.
    const Rect window = lightroom().mainWindowFrame();
    lightroom().autoSyncSwitchNode()->setFrame(Rect(window.maxX() - 85, window.maxY() - 38, 10, 10));
    sim().accessibility().resetCounters();
    EXPECT_EQ(search(), false);
    EXPECT_EQ(sim().accessibility().hitTestCount(), 17);
}

TEST_F(DirectAutoSyncStateTest, TheFootProbeCoversWindowsLargerThan400By300) {
    const LightroomLabels unknown({}, "de");
    struct Case {
        double width, height;
        int probes;  // 3 rows of distances 80, 100, … up to half the width and at most 380
    };
    const Case cases[] = {{400, 900, 0}, {1440, 300, 0}, {401, 301, 21}, {500, 900, 27}, {800, 900, 48}, {1440, 900, 48}};
    // The main window is a candidate three times: a child, a window and the main window.
    for (const auto& c : cases) {
        lightroom().quit();
        lightroom().setMainWindowFrame(Rect(0, 38, c.width, c.height));
        lightroom().start();
        state = std::make_shared<DirectAutoSyncState>();
        sim().accessibility().resetCounters();
        EXPECT_FALSE(state->read(lightroom().pid(), unknown));
        sim().settle();
        // The right-hand panel window is 300 points wide: never probed.
        EXPECT_EQ(sim().accessibility().hitTestCount(), 3 * c.probes) << c.width << " × " << c.height;
    }
}

TEST_F(DirectAutoSyncStateTest, ASlowPanelRunsTheSearchOutOfTime) {
    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::tooSlow);
    double before = sim().clock().uptime();
    EXPECT_FALSE(read());
    sim().queues().pump();
    double spent = sim().clock().uptime() - before;
    EXPECT_GE(spent, DirectAutoSyncState::kSearchDeadline);
    EXPECT_LT(spent, DirectAutoSyncState::kSearchDeadline + 0.2);
    sim().settle();
    EXPECT_FALSE(state->hasSwitch());
    EXPECT_EQ(state->backoff().failures, 1);
}

TEST_F(DirectAutoSyncStateTest, TheWalkStopsAfter600ElementsAndDoesNotEnterScrollAreas) {
    // 700 elements in a group of the panel's header, walked before the foot: the switch is not
    // reached. (It is moved off the points of the foot probe, which would find it otherwise.)
    const Rect window = lightroom().mainWindowFrame();
    lightroom().autoSyncSwitchNode()->setFrame(Rect(window.maxX() - 299, window.maxY() - 49, 5, 5));
    auto header = lightroom().rightPanelWindowNode()->children().back();
    auto crowd = header->addChild(AXRole::group);
    for (int i = 0; i < 700; ++i) crowd->addChild(AXRole::staticText);
    sim().accessibility().resetCounters();
    EXPECT_FALSE(search());
    EXPECT_EQ(sim().accessibility().readCount(AXAttribute::help), 600 + 3 * 48)
        << "600 walked, then 48 points probed for each of the main window's three listings";

    // The same crowd inside a scroll area is skipped, and the switch is found.
    crowd->destroy();
    auto scroll = header->addChild(AXRole::scrollArea);
    for (int i = 0; i < 700; ++i) scroll->addChild(AXRole::staticText);
    state = std::make_shared<DirectAutoSyncState>();
    sim().accessibility().resetCounters();
    EXPECT_EQ(search(), false);
    EXPECT_LT(sim().accessibility().readCount(AXAttribute::help), 100);
}

// A group of the panel's header that lists the panel's window and the header again, walked first:
// each element is entered once, so the walk still reaches the switch, reading each help text once.
TEST_F(DirectAutoSyncStateTest, AnElementListedBelowItselfIsWalkedOnce) {
    const Rect window = lightroom().mainWindowFrame();
    lightroom().autoSyncSwitchNode()->setFrame(Rect(window.maxX() - 299, window.maxY() - 49, 5, 5));
    sim().accessibility().resetCounters();
    EXPECT_EQ(search(), false);
    const int plain = sim().accessibility().readCount(AXAttribute::help);

    auto panel = lightroom().rightPanelWindowNode();
    auto header = panel->children().back();
    auto loop = header->addChild(AXRole::group);
    loop->setNodes(AXAttribute::children, {panel, header, loop});
    state = std::make_shared<DirectAutoSyncState>();
    sim().accessibility().resetCounters();
    EXPECT_EQ(search(), false);
    EXPECT_LE(sim().accessibility().readCount(AXAttribute::help), plain + 1) << "the one new group";
}

}  // namespace
}  // namespace kestrune
