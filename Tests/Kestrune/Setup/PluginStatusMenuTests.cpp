/*
 * Checks the menu behind the plug-in's status mark, from the choice of the mark to the effects of
 * its rows. The connection issue and the guidance level give a state, the state and the guidance
 * give header lines and actions, and the menu adds what the shared autopilot allows at that
 * moment. A guidance with a countdown also gives the open menu a timer, which at its deadline
 * closes the menu and forces a check. The fixture replaces the autopilot's environment with
 * counters, so tests set guidance and snapshot first, then build or show a menu and look at the
 * counts.
 */
#include "Kestrune/Setup/PluginStatusMenu.hpp"

#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Support/PlatformTest.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace kestrune {
namespace {

using ::testing::ElementsAre;
using Level = FirstRunGuidance::Level;
using Issue = ConnectionSnapshot::Issue;
using testing::guidanceOf;
using WidgetState = PluginWidgetState;
using MenuAction = PluginMenuAction;

// The issue decides whether there is a mark at all, and the level only picks which one. With any
// issue other than waitingForPlugin, or with no issue, the result is empty whatever the level.
TEST(PluginWidgetStateTest, OnlyAWaitingPluginGetsAMark) {
    EXPECT_EQ(pluginWidgetState(Issue::waitingForPlugin, Level::working), WidgetState::starting);
    for (Level level : {Level::ready, Level::idle, Level::action, Level::attention}) {
        EXPECT_EQ(pluginWidgetState(Issue::waitingForPlugin, level), WidgetState::notResponding);
    }
    EXPECT_EQ(pluginWidgetState(Issue::lightroomClosed, Level::working), std::nullopt);
    EXPECT_EQ(pluginWidgetState(Issue::ready, Level::action), std::nullopt);
    EXPECT_EQ(pluginWidgetState(std::nullopt, Level::action), std::nullopt);
}

TEST(PluginStatusTextTest, HeaderTextsAndActionsFollowTheGuidance) {
    const std::string turning = FirstRunGuidance::kTurningPluginOn;
    struct Case {
        WidgetState state;
        FirstRunGuidance guidance;
        // Seconds since Lightroom was launched, empty when not known. It affects the title of the
        // starting state: 45 and 89.9 still read as starting, while 120 and an unknown time read
        // as not responding.
        std::optional<double> sinceLaunch;
        PluginStatusText::Summary summary;
        std::vector<MenuAction> actions;
    };
    const std::string second = "to reload it. The window closes by itself.";
    // The seconds left are the total minus the elapsed part of the guidance: 12 of 30 leaves 18.
    // They do not fall below 1, so 30 of 30 still says 1 s, and a guidance without progress counts
    // from the full 30. The title for turning the plug-in on goes before the state: both states
    // then give the same header and no actions.
    const Case cases[] = {
        {WidgetState::starting, guidanceOf(Level::working, turning), 10,
         {"Reloading the plug-in\u2026", {"The Plug-in Manager window closes by itself."}, std::nullopt}, {}},
        {WidgetState::notResponding, guidanceOf(Level::action, turning), 10,
         {"Reloading the plug-in\u2026", {"The Plug-in Manager window closes by itself."}, std::nullopt}, {}},
        {WidgetState::notResponding, guidanceOf(Level::action, FirstRunGuidance::kNotInPluginList), std::nullopt,
         {"The plug-in is not responding", {"Add it in File \u2192 Plug-in Manager."}, std::nullopt},
         {MenuAction::reload, MenuAction::setup}},
        {WidgetState::notResponding, guidanceOf(Level::action, FirstRunGuidance::kStartedBeforeInstall), std::nullopt,
         {"The plug-in is not responding", {"Restart Lightroom to load it."}, std::nullopt},
         {MenuAction::restartLightroom, MenuAction::setup}},
        {WidgetState::notResponding, guidanceOf(Level::attention, "Anything else"), std::nullopt,
         {"The plug-in is not responding", {"Reload opens Plug-in Manager for a moment."}, std::nullopt},
         {MenuAction::reload, MenuAction::setup}},
        {WidgetState::starting, guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 12, 30), 45,
         {"The plug-in is starting\u2026", {"Kestrune opens Plug-in Manager in 18 s", second}, 18}, {MenuAction::reloadNow}},
        {WidgetState::starting, guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 12, 30), 120,
         {"The plug-in is not responding", {"Kestrune opens Plug-in Manager in 18 s", second}, 18}, {MenuAction::reloadNow}},
        {WidgetState::starting, guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 30, 30), std::nullopt,
         {"The plug-in is not responding", {"Kestrune opens Plug-in Manager in 1 s", second}, 1}, {MenuAction::reloadNow}},
        {WidgetState::starting, guidanceOf(Level::working, ""), 89.9,
         {"The plug-in is starting\u2026", {"Kestrune opens Plug-in Manager in 30 s", second}, 30}, {MenuAction::reloadNow}},
    };
    for (const auto& c : cases) {
        // The comparison covers the title, the lines and the seconds, so a countdown that appears
        // where none belongs fails here too.
        EXPECT_EQ(PluginStatusText::summary(c.state, c.guidance, c.sinceLaunch), c.summary) << c.guidance.title;
        EXPECT_EQ(PluginStatusText::actions(c.state, c.guidance), c.actions) << c.guidance.title;
    }
    EXPECT_STREQ(title(MenuAction::reloadNow), "Reload Now");
    EXPECT_STREQ(title(MenuAction::reload), "Reload Plug-in");
    EXPECT_STREQ(title(MenuAction::restartLightroom), "Restart Lightroom");
    EXPECT_STREQ(title(MenuAction::setup), "Open Setup\u2026");
}

class PluginStatusMenuTest : public testing::PlatformTest {
protected:
    // Sets up a waiting plug-in and hooks that record calls instead of touching Lightroom. The
    // snapshot is assigned directly, not captured, so checks starts at 0 and counts just what a
    // test sets off.
    PluginStatusMenuTest() {
        autopilot().permitsRequestedPluginReload = [this] { return reloadPermitted; };
        autopilot().env.enablePlugin = [this](auto completion) {
            ++enables;
            // The completion is kept, not called, so an enable stays in flight until the test
            // answers it.
            pendingEnable = std::move(completion);
        };
        autopilot().env.quitLightroom = [this] { ++quits; };
        // Every full check of the autopilot takes one snapshot.
        autopilot().env.capture = [this] {
            ++checks;
            return testing::snapshotWith(Issue::waitingForPlugin);
        };
        autopilot().snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    }
    FirstRunAutopilot& autopilot() { return FirstRunAutopilot::shared(); }
    // Flattens a menu into strings for comparison: the header's labels joined in brackets, a dash
    // for a separator, and the title for other items. Whether an item is enabled is asked of the
    // menu, not read from the item, so the result is what the menu would really offer.
    std::vector<std::string> rows(const Menu& menu) {
        std::vector<std::string> out;
        for (const auto& item : menu.items) {
            if (item.view) {
                std::string header;
                for (const auto& label : item.view->labels) header += (header.empty() ? "" : " | ") + label.text;
                out.push_back("[" + header + "]");
            } else if (item.separator) {
                out.push_back("-");
            } else {
                out.push_back(item.title + (menu.isItemEnabled(item) ? "" : " (disabled)"));
            }
        }
        return out;
    }
    bool reloadPermitted = true;
    int enables = 0;
    int quits = 0;
    int checks = 0;
    FirstRunEnvironment::EnableCompletion pendingEnable;
};

TEST_F(PluginStatusMenuTest, ItemsAreEnabledExplicitlyAndAnUnavailableReloadIsExplained) {
    autopilot().guidance = guidanceOf(Level::action, "Something else");
    auto menu = PluginStatusMenu::make(WidgetState::notResponding);
    // With automatic enabling on, the menu system could decide for itself which items are enabled
    // and override the states set here.
    EXPECT_FALSE(menu->menu()->autoenablesItems);
    EXPECT_THAT(rows(*menu->menu()), ElementsAre("[The plug-in is not responding | Reload opens Plug-in Manager for a moment.]",
                                                 "-", "Reload Plug-in", "Open Setup\u2026"));
    // The hook holds the completion back, so the autopilot counts as busy for the next menu. That
    // menu disables the reload and adds a header line that says why.
    autopilot().startEnable(true);  // an enable that has not answered yet
    ASSERT_TRUE(autopilot().enableInFlight());
    menu = PluginStatusMenu::make(WidgetState::notResponding);
    EXPECT_THAT(rows(*menu->menu()),
                ElementsAre("[The plug-in is not responding | Reload opens Plug-in Manager for a moment. | Reload is "
                            "available once Kestrune finishes its current task.]",
                            "-", "Reload Plug-in (disabled)", "Open Setup\u2026"));
    pendingEnable(PluginManagerDriver::Result::enabled());
    // Set again after the answer, so that the row checked below does not depend on the guidance
    // the finished enable leaves behind.
    autopilot().guidance = guidanceOf(Level::action, "Something else");
    reloadPermitted = false;
    // Row 2 is the first action, after the header and the separator. No enable is in flight any
    // more, so it is the refused permission alone that disables the reload.
    EXPECT_EQ(rows(*PluginStatusMenu::make(WidgetState::notResponding)->menu())[2], "Reload Plug-in (disabled)");

    autopilot().guidance = guidanceOf(Level::action, FirstRunGuidance::kStartedBeforeInstall);
    EXPECT_THAT(rows(*PluginStatusMenu::make(WidgetState::notResponding)->menu()),
                ElementsAre("[The plug-in is not responding | Restart Lightroom to load it.]", "-", "Restart Lightroom",
                            "Open Setup\u2026"));
    // With Lightroom closed there is nothing to restart, so the row stays in the menu but is
    // disabled.
    auto closed = testing::snapshotWith(Issue::lightroomClosed);
    autopilot().snapshot = closed;
    EXPECT_EQ(rows(*PluginStatusMenu::make(WidgetState::notResponding)->menu())[2], "Restart Lightroom (disabled)");

    // Without actions the menu is the header alone, with no separator left hanging below it.
    autopilot().guidance = guidanceOf(Level::working, FirstRunGuidance::kTurningPluginOn);
    EXPECT_THAT(rows(*PluginStatusMenu::make(WidgetState::starting)->menu()),
                ElementsAre("[Reloading the plug-in\u2026 | The Plug-in Manager window closes by itself.]"));
}

// The layout is checked through relations between frames and not through fixed text widths, which
// depend on the font.
TEST_F(PluginStatusMenuTest, TheHeaderIsSizedByItsWidestLabel) {
    auto header = PluginStatusMenu::headerView("Title", {"A much longer line of text", "Short"});
    ASSERT_EQ(header.view->labels.size(), 3u);
    // These are the indexes of the detail lines within the view's labels; the title at 0 is not
    // among them.
    EXPECT_EQ(header.lines, (std::vector<std::size_t>{1, 2}));
    const auto& labels = header.view->labels;
    EXPECT_TRUE(labels[0].bold);
    EXPECT_FALSE(labels[1].bold);
    // Digits of equal width keep a line from shifting sideways while its countdown changes.
    EXPECT_TRUE(labels[1].monospacedDigits);
    // The height starts at 10 and grows by each label's height plus 2. With the first label at 5
    // and gaps of 2, three labels end at 5 + heights + 4, and the view is 10 + heights + 6 high,
    // which leaves 7 below the last one.
    double widest = 0, height = 10;
    for (const auto& label : labels) {
        EXPECT_EQ(label.frame.minX(), 14);
        // The 28 is the left margin of 14 and the same again on the right. All labels share this
        // width, whatever their own text needs.
        EXPECT_EQ(label.frame.width(), header.view->size.width - 28);
        EXPECT_EQ(label.frame.height(), std::ceil(label.frame.height()));
        height += label.frame.height() + 2;
    }
    widest = header.view->size.width - 36;
    EXPECT_GT(widest, 0);
    EXPECT_EQ(header.view->size.height, height);
    EXPECT_EQ(labels[0].frame.minY(), 5);
    EXPECT_EQ(labels[1].frame.minY(), labels[0].frame.maxY() + 2);
    EXPECT_EQ(labels[2].frame.minY(), labels[1].frame.maxY() + 2);
    // Longer text makes a wider header.
    auto wider = PluginStatusMenu::headerView("Title", {"A much longer line of text, and then some more of it"});
    EXPECT_GT(wider.view->size.width, header.view->size.width);
}

// 27 of 30 seconds have passed at the last check, so the deadline is that check plus 3 s. The
// check was 0.5 s ago, which leaves 2.5 s, and the label rounds that up to 3. Counting from the
// moment the menu opens would put the deadline 0.5 s too late.
TEST_F(PluginStatusMenuTest, TheCountdownRunsFromTheLastCheckThenClosesTheMenuAndForcesATick) {
    autopilot().guidance = guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 27, 30);
    autopilot().lastChecked = platform().clock.now() - 0.5;  // deadline in 2.5 s
    PluginStatusMenu::show(WidgetState::starting);
    auto menu = PluginStatusMenu::open();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(sim().menus().isOpen(*menu->menu()));
    EXPECT_EQ(menu->countdownLabel()->text, "Kestrune opens Plug-in Manager in 3 s");
    EXPECT_DOUBLE_EQ(menu->deadline(), *autopilot().lastChecked.get() + 3);

    std::vector<std::string> seen;
    // Twelve steps of 0.25 s make 3 s, which runs past the deadline at 2.5 s and leaves time for
    // the check after it. A text is recorded only when it differs from the one before, so the list
    // shows the changes and not the steps.
    for (int i = 0; i < 12; ++i) {
        sim().advance(0.25);
        if (auto* label = menu->countdownLabel(); seen.empty() || seen.back() != label->text) seen.push_back(label->text);
    }
    EXPECT_THAT(seen, ElementsAre("Kestrune opens Plug-in Manager in 3 s", "Kestrune opens Plug-in Manager in 2 s",
                                  "Kestrune opens Plug-in Manager in 1 s", "Opening Plug-in Manager\u2026"));
    EXPECT_FALSE(sim().menus().isOpen(*menu->menu()));
    EXPECT_EQ(PluginStatusMenu::open(), nullptr);
    // Read through the pointer taken earlier, since open() has none to give by now. A timer still
    // running here would go on working for a closed menu.
    EXPECT_FALSE(menu->countdownTimer());
    EXPECT_EQ(checks, 1) << "one forced check, on the turn after the menu closed";
    // The texts change while the menu is on screen, so the menu has to be told of the change.
    EXPECT_GT(sim().menus().changeNotices(*menu->menu()), 0);
}

TEST_F(PluginStatusMenuTest, AWallClockSetBackEndsTheCountdownAtOnce) {
    autopilot().guidance = guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 27, 30);
    autopilot().lastChecked = platform().clock.now() - 0.5;
    PluginStatusMenu::show(WidgetState::starting);
    auto menu = PluginStatusMenu::open();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->countdownLabel()->text, "Kestrune opens Plug-in Manager in 3 s");
    // The deadline is a wall clock time, so after this step it lies 3602.5 s ahead, far more than
    // the 3 s announced. The countdown must take that as its end, or the menu would wait for an
    // hour.
    sim().clock().setNow(sim().clock().now() - 3600);
    sim().advance(0.25);
    EXPECT_EQ(menu->countdownLabel()->text, "Opening Plug-in Manager\u2026") << "not an hour and 3 s";
    EXPECT_FALSE(sim().menus().isOpen(*menu->menu()));
    EXPECT_EQ(checks, 1);
}

TEST_F(PluginStatusMenuTest, OneMenuIsOpenAtATimeAndClosingStopsItsCountdown) {
    autopilot().guidance = guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 0, 30);
    PluginStatusMenu::show(WidgetState::starting);
    auto first = PluginStatusMenu::open();
    // Shown while the first menu still holds its place, so the second has to take over as the open
    // one.
    PluginStatusMenu::show(WidgetState::starting);
    auto second = PluginStatusMenu::open();
    EXPECT_NE(first, second);
    // The late close of the first menu must not clear the record of the second, so a closing menu
    // may give up the place only if it is its own.
    sim().menus().close(*first->menu());
    EXPECT_EQ(PluginStatusMenu::open(), second) << "closing the earlier menu keeps the open one";
    sim().menus().close(*second->menu());
    EXPECT_EQ(PluginStatusMenu::open(), nullptr);
    EXPECT_FALSE(second->countdownTimer());
    sim().advance(2);
    // Closing by hand is not the end of a countdown: the timer goes away and no check is forced.
    EXPECT_EQ(checks, 0);
    // Without a countdown there is no timer at all.
    autopilot().guidance = guidanceOf(Level::action, "Something else");
    PluginStatusMenu::show(WidgetState::notResponding);
    EXPECT_EQ(PluginStatusMenu::open()->countdownLabel(), nullptr);
    EXPECT_FALSE(PluginStatusMenu::open()->countdownTimer());
}

TEST_F(PluginStatusMenuTest, TheActionsReachSetup) {
    auto& menus = sim().menus();
    autopilot().guidance = guidanceOf(Level::action, "Something else");
    PluginStatusMenu::show(WidgetState::notResponding);
    // Choosing the row both starts an enable and runs one check, hence the counts of 1 below.
    ASSERT_TRUE(menus.choose(*PluginStatusMenu::open()->menu(), "Reload Plug-in"));
    EXPECT_EQ(enables, 1);
    EXPECT_TRUE(autopilot().enableInFlight());
    EXPECT_EQ(checks, 1);

    autopilot().guidance = guidanceOf(Level::action, FirstRunGuidance::kStartedBeforeInstall);
    PluginStatusMenu::show(WidgetState::notResponding);
    // The enable from the step above is still unanswered, as its completion is held by the
    // fixture, and this does not keep Lightroom from being restarted. The moment of the request is
    // stored, and one more check brings the count to 2.
    ASSERT_TRUE(menus.choose(*PluginStatusMenu::open()->menu(), "Restart Lightroom"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(autopilot().closeRequestedAt(), platform().clock.now());
    EXPECT_EQ(checks, 2);

    std::vector<std::string> posted;
    std::vector<ObserverHandle> observers;
    for (const char* name : {ShellNotifications::kestruneSelectConnection, ShellNotifications::kestruneSettings}) {
        // Delivery on the posting thread records the names in the order they are posted. That
        // order matters: the page is selected before the settings are shown.
        observers.push_back(platform().notifications.addObserver(
            name, nullptr, DeliveryQueue::postingThread, [&](const Notification& n) { posted.push_back(n.name); }));
    }
    PluginStatusMenu::show(WidgetState::notResponding);
    ASSERT_TRUE(menus.choose(*PluginStatusMenu::open()->menu(), "Open Setup\u2026"));
    EXPECT_THAT(posted, ElementsAre("Kestrune.selectConnection", "Kestrune.showSettings"));
    EXPECT_TRUE(menus.openMenus().empty());
}

}  // namespace
}  // namespace kestrune
