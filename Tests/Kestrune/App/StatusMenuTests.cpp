/*
 * Tests the menu bar item of a launched shell: its entries, its attention state, the hints about
 * the plug-in, and the windows it opens. Most tests publish a snapshot and guidance through the
 * shared autopilot, let the simulated session settle and then read the menu, the settings or the
 * hint panel. Reactions wait for a later turn of the event loop, so a check made before settling
 * still sees the old state. The status menu also remembers what it has already told, so the order
 * of published states matters.
 */
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Kestrune/App/AppDelegate.hpp"

#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Interface/KestruneStatusIcon.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Tour/FirstStartTourController.hpp"
#include "Kestrune/Tour/PanelTourPresenter.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Support/UpdateFixtures.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/App/LaunchedShellTest.hpp"

#include <QLabel>
#include <gmock/gmock.h>

namespace kestrune {
namespace {

using ::testing::ElementsAre;
using Level = FirstRunGuidance::Level;
using Issue = ConnectionSnapshot::Issue;
using testing::guidanceOf;
using testing::snapshotWith;

// The accessors look each object up on every call instead of keeping it, and they dereference
// without a check. They rely on the base fixture having finished the launch.
class StatusMenuTest : public testing::LaunchedShellTest {
protected:
    StatusMenuController& status() { return *delegate->statusMenu(); }
    StatusItem& item() { return *status().statusItem(); }
    Menu& menu() { return *status().menu(); }
    FirstRunAutopilot& autopilot() { return FirstRunAutopilot::shared(); }
    // Both values are set before the loop runs, so what follows the settling sees a snapshot and
    // guidance that belong together.
    void publish(std::optional<ConnectionSnapshot> snapshot, FirstRunGuidance guidance) {
        autopilot().snapshot = std::move(snapshot);
        autopilot().guidance = std::move(guidance);
        sim().settle();
    }
    // An empty result means that no hint is showing or that the panel has no label yet.
    std::string hint() {
        auto& hints = TopHintPanel::shared();
        return hints.isShowing() && hints.label() ? hints.label()->text().toStdString() : "";
    }
    // One published state of the connection and the hint it brings (empty: no new hint).
    struct HintStep {
        ConnectionSnapshot::Issue issue;
        FirstRunGuidance guidance;
        std::string hint;
    };
    // Plays the steps in order against the same status menu, so each step builds on what the
    // earlier ones left remembered.
    void expectHints(const std::vector<HintStep>& steps) {
        int index = 0;
        for (const auto& step : steps) {
            // A marker is shown before each step. If it is still there afterwards, the step
            // brought no hint of its own, which an empty panel could not tell apart from a hint
            // that was repeated or left over.
            TopHintPanel::shared().show("-", 60);
            publish(snapshotWith(step.issue), step.guidance);
            EXPECT_EQ(hint(), step.hint.empty() ? "-" : step.hint) << "step " << index;
            ++index;
        }
    }
    // Hints about the plug-in are shown only while Lightroom is in front, so tests that expect one
    // start it first.
    void bringLightroomForward() {
        sim().lightroom().install();
        sim().lightroom().start();
        sim().settle();
    }
};

// Turns each entry into one line with its title, action, shortcut and hidden state, so a single
// comparison covers content and order. The first two rows are the attention entry and its
// separator, both hidden until there is something to report.
TEST_F(StatusMenuTest, TheMenuHasItsNineEntriesWithTheGlyphAndTooltip) {
    std::vector<std::string> rows;
    for (const auto& entry : menu().items) {
        std::string row = entry.separator ? "-" : entry.title;
        if (!entry.action.empty()) row += " [" + entry.action + "]";
        if (!entry.keyEquivalent.empty()) row += " cmd-" + entry.keyEquivalent;
        if (entry.hidden) row += " hidden";
        rows.push_back(row);
    }
    EXPECT_THAT(rows, ElementsAre(" [showConnectionSettings] hidden", "- hidden", "Settings\u2026 [showSettings] cmd-,",
                                  "Show / hide widget [toggleWidget]", "Center Widget [centerWidget]",
                                  "Check for Updates\u2026 [checkForUpdates]", "Show tips [showTips]", "-",
                                  "Quit Kestrune [quitApp] cmd-q"));
    EXPECT_TRUE(item().isVisible());
    EXPECT_EQ(item().length(), StatusBar::kSquareLength);
    EXPECT_EQ(item().button().toolTip, "Kestrune");
    // Without a tint the template image is coloured by the menu bar itself.
    EXPECT_FALSE(item().button().contentTintColor);
    const auto& image = *item().button().image;
    EXPECT_EQ(image.size, (Size{18, 18}));
    EXPECT_TRUE(image.isTemplate);
    EXPECT_EQ(image.accessibilityDescription, "Kestrune");
    Rect bounds = image.path.controlBounds();
    // On a canvas 18 points wide, limits of 1 and 17 leave at least one point free on either side.
    EXPECT_GE(bounds.minX(), 1.0);
    EXPECT_LE(bounds.maxX(), 17.0);
    EXPECT_DOUBLE_EQ(bounds.minY(), 2.45);
    EXPECT_DOUBLE_EQ(bounds.maxY(), 15.5);
    EXPECT_EQ(sim().menus().statusItems().size(), 1u);
}

TEST_F(StatusMenuTest, EntriesReachTheirActions) {
    auto& menus = sim().menus();
    // Opens the menu as a user would before choosing. An assertion that fails in here leaves only
    // this lambda, not the whole test.
    auto choose = [&](const std::string& title) {
        ASSERT_TRUE(menus.clickStatusItem(item()));
        ASSERT_TRUE(menus.choose(menu(), title)) << title;
        sim().settle();
    };
    choose("Settings\u2026");
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    choose("Show / hide widget");
    EXPECT_TRUE(defaults().boolean("widgetHidden"));
    choose("Center Widget");
    // Centring also clears the hidden flag that the toggle set just before, so the command always
    // brings the widget back.
    EXPECT_FALSE(defaults().boolean("widgetHidden"));
    // Centred on the visible frame (0, 0, 1512, 945); the rule hides it again outside Lightroom.
    EXPECT_EQ(delegate->widgetPanel().panel()->frame().origin, (Point{723, 444.5}));
    // The origin follows from a panel of 66 by 56 points: (1512 - 66) / 2 = 723 and (945 - 56) / 2
    // = 444.5. The position is stored as well.
    EXPECT_DOUBLE_EQ(defaults().real("panelX"), 723);
    // Checked before Quit is chosen, so the request seen afterwards can only come from that entry.
    EXPECT_FALSE(sim().session().terminationRequested());
    choose("Quit Kestrune");
    EXPECT_TRUE(sim().session().terminationRequested());
}

// Changes are gathered until the next turn of the loop. Five writes, one to the icon setting and
// four to another key, lead to a single update.
TEST_F(StatusMenuTest, ShowMenuBarIconHidesTheItemAndABurstOfChangesUpdatesOnce) {
    int before = status().visibilityUpdates();
    defaults().set("showMenuBarIcon", false);
    for (int i = 0; i < 4; ++i) defaults().set("anything", i);
    EXPECT_TRUE(item().isVisible()) << "not before the next turn";
    sim().settle();
    EXPECT_FALSE(item().isVisible());
    EXPECT_EQ(status().visibilityUpdates(), before + 1);
    defaults().set("showMenuBarIcon", true);
    sim().settle();
    EXPECT_TRUE(item().isVisible());
    EXPECT_EQ(status().visibilityUpdates(), before + 2);
}

// One row of the table: what is published, how things stood before, and what the menu and the
// setup flag should show afterwards.
struct GuidanceCase {
    const char* name;
    std::optional<ConnectionSnapshot> snapshot;
    FirstRunGuidance guidance;
    bool setupCompletedBefore;
    bool settingsWindowOpen;
    std::string title;  // empty: the attention entry is hidden
    bool tinted;
    bool setupCompletedAfter;
};

// Lets GoogleTest print the row's name in failures instead of the raw bytes of the struct.
void PrintTo(const GuidanceCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter to the menu fixture, so each row runs in its own freshly launched shell.
class StatusGuidanceTest : public StatusMenuTest, public ::testing::WithParamInterface<GuidanceCase> {};

// The title decides most of the outcome: with none, the entry and its separator are hidden and the
// tooltip falls back to the application's name.
TEST_P(StatusGuidanceTest, TheAttentionEntryTintAndSetupFlagFollowTheGuidance) {
    const auto& c = GetParam();
    // The flag and the window are prepared before publishing, because both influence how the
    // published state is handled.
    defaults().set("setupCompleted", c.setupCompletedBefore);
    if (c.settingsWindowOpen) delegate->settingsController().show();
    publish(c.snapshot, c.guidance);
    const MenuItem& attention = *status().attentionItem();
    EXPECT_EQ(attention.hidden, c.title.empty());
    EXPECT_EQ(status().attentionSeparator()->hidden, c.title.empty());
    EXPECT_EQ(attention.title, c.title);
    EXPECT_EQ(item().button().contentTintColor.has_value(), c.tinted);
    // The colour is read only when a tint is expected.
    if (c.tinted) {
        EXPECT_EQ(*item().button().contentTintColor, Color::systemOrange());
    }
    EXPECT_EQ(item().button().toolTip, c.title.empty() ? "Kestrune" : c.title);
    EXPECT_EQ(defaults().boolean("setupCompleted"), c.setupCompletedAfter);
}

// The heartbeat is cleared along with the permission, which gives the same state as snapshotWith
// for the missing permission.
ConnectionSnapshot withoutAccessibility() {
    auto s = testing::readySnapshot();
    s.accessibilityGranted = false;
    s.heartbeatFresh = false;
    return s;
}

// While setup is unfinished, a missing permission produces a progress title even though the
// guidance has none; the same state stays quiet once setup was completed. A ready connection
// completes setup, except while the settings window is open. Action and attention show their own
// title in both cases below, with setup already completed.
INSTANTIATE_TEST_SUITE_P(
    Guidance, StatusGuidanceTest,
    ::testing::Values(
        GuidanceCase{"noSnapshot", std::nullopt, guidanceOf(Level::idle), false, false, "", false, false},
        GuidanceCase{"everyStepDone", testing::readySnapshot(), guidanceOf(Level::ready), false, false, "", false, true},
        GuidanceCase{"doneWhileSettingsOpen", testing::readySnapshot(), guidanceOf(Level::ready), false, true, "", false, false},
        GuidanceCase{"accessibilityStep", withoutAccessibility(), guidanceOf(Level::idle), false, false,
                     "Finish setting up Kestrune (2 of 3)\u2026", true, false},
        GuidanceCase{"pluginStep", snapshotWith(Issue::pluginMissing), guidanceOf(Level::working), false, false, "", false, false},
        GuidanceCase{"progressHiddenOnceCompleted", withoutAccessibility(), guidanceOf(Level::idle), true, false, "", false, true},
        GuidanceCase{"action", snapshotWith(Issue::lightroomClosed), guidanceOf(Level::action, "Open Lightroom to continue"),
                     true, false, "Open Lightroom to continue", true, true},
        GuidanceCase{"attention", snapshotWith(Issue::lightroomMissing), guidanceOf(Level::attention, "Lightroom is missing"),
                     true, false, "Lightroom is missing", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One choice does two things: it opens the settings window and posts the notification that selects
// the connection page.
TEST_F(StatusMenuTest, ChoosingTheAttentionEntryOpensTheConnectionPage) {
    publish(snapshotWith(Issue::lightroomClosed), guidanceOf(Level::action, "Open Lightroom"));
    ASSERT_TRUE(sim().menus().clickStatusItem(item()));
    // Chosen by position, because the title of this entry changes with the guidance.
    ASSERT_TRUE(sim().menus().choose(menu(), 0));
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    EXPECT_EQ(selectConnections, 1);
    sim().settle();
    ASSERT_NE(delegate->settingsController().view(), nullptr);
    // The page depends on whether setup is completed, so the expected tab is worked out from the
    // same flag instead of being written down here.
    EXPECT_EQ(delegate->settingsController().view()->selectedTab(),
              SettingsDestination::current(defaults().boolean("setupCompleted")).tab);
}

// Without the icon nobody can see the attention entry, so the settings window is brought up in its
// place. A remembered flag keeps a second message at the same level from opening it again.
TEST_F(StatusMenuTest, AttentionWithTheItemHiddenSurfacesTheSettingsWindowOnce) {
    defaults().set("showMenuBarIcon", false);
    sim().settle();
    publish(snapshotWith(Issue::lightroomMissing), guidanceOf(Level::attention, "Lightroom is missing"));
    EXPECT_TRUE(status().surfacedWithoutIcon());
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    EXPECT_EQ(selectConnections, 1);
    publish(snapshotWith(Issue::lightroomMissing), guidanceOf(Level::attention, "Still missing"));
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    // Leaving the level lets a later attention surface the window again.
    publish(snapshotWith(Issue::lightroomClosed), guidanceOf(Level::idle));
    EXPECT_FALSE(status().surfacedWithoutIcon());
    publish(snapshotWith(Issue::lightroomMissing), guidanceOf(Level::attention, "Missing again"));
    EXPECT_EQ(delegate->settingsController().showCount(), 2);
}

// An outdated plug-in clears the completed flag and opens the settings once. What was shown is
// remembered until the plug-in is no longer outdated.
TEST_F(StatusMenuTest, AnOutdatedPluginReopensSetupOncePerOutdatedState) {
    defaults().set("setupCompleted", true);
    publish(snapshotWith(Issue::pluginOutdated), guidanceOf(Level::action, "Update the plug-in"));
    EXPECT_FALSE(defaults().boolean("setupCompleted"));
    EXPECT_TRUE(status().pluginUpdateShown());
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    EXPECT_EQ(selectConnections, 1);
    // Completing setup again while the plug-in is still outdated must not open the window a second
    // time.
    defaults().set("setupCompleted", true);
    publish(snapshotWith(Issue::pluginOutdated), guidanceOf(Level::action, "Update the plug-in"));
    EXPECT_EQ(delegate->settingsController().showCount(), 1) << "once per outdated state";
    // A ready connection ends the outdated state and clears the memory of it.
    publish(testing::readySnapshot(), guidanceOf(Level::ready));
    EXPECT_FALSE(status().pluginUpdateShown());
}

// Walks through one loss and recovery after the plug-in was seen ready. The loss is told at 4
// seconds, not at 2. The coming reload is told at 22 of 30 seconds, not at 10. Turning the plug-in
// on and its return follow. Each message is followed by a step in the same phase that must stay
// silent.
TEST_F(StatusMenuTest, PluginHintsTellEachChangeOnceAndOnlyWhileLightroomIsInFront) {
    bringLightroomForward();
    const std::string waiting = FirstRunGuidance::kWaitingForPlugin;
    expectHints({
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 4, 30), ""},  // never seen ready
        {Issue::ready, guidanceOf(Level::ready), ""},
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 2, 30), ""},  // waited under 4 s
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 4, 30),
         "The Kestrune plug-in stopped answering. Click the mark on the widget for details."},
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 10, 30), ""},
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 22, 30),
         "In a moment Kestrune will open Plug-in Manager to reload its plug-in. You do not need to do anything."},
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 25, 30), ""},
        {Issue::waitingForPlugin, guidanceOf(Level::working, FirstRunGuidance::kTurningPluginOn),
         "Reloading the Kestrune plug-in in Plug-in Manager. The window closes by itself."},
        {Issue::waitingForPlugin, guidanceOf(Level::working, FirstRunGuidance::kTurningPluginOn), ""},
        {Issue::ready, guidanceOf(Level::ready), "The Kestrune plug-in is working again."},
        {Issue::ready, guidanceOf(Level::ready), ""},
    });
}

// A first start: the plug-in has never answered when Kestrune waits for it and then switches it on
// in the Plug-in Manager. Each step is announced, but its first answer is no return: nothing says
// it is "working again".
TEST_F(StatusMenuTest, APlugInSwitchedOnForTheFirstTimeIsNotWorkingAgain) {
    // Unlike the test above, no ready state is published before the first wait, so 4 seconds of
    // waiting are not reported as a loss.
    bringLightroomForward();
    const std::string waiting = FirstRunGuidance::kWaitingForPlugin;
    expectHints({
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 4, 30), ""},
        {Issue::waitingForPlugin, guidanceOf(Level::working, waiting, 22, 30),
         "In a moment Kestrune will open Plug-in Manager to reload its plug-in. You do not need to do anything."},
        {Issue::waitingForPlugin, guidanceOf(Level::working, FirstRunGuidance::kTurningPluginOn),
         "Reloading the Kestrune plug-in in Plug-in Manager. The window closes by itself."},
        {Issue::ready, guidanceOf(Level::ready), ""},
        // Once it has answered, a later loss and return are told.
        {Issue::waitingForPlugin, guidanceOf(Level::working, FirstRunGuidance::kTurningPluginOn),
         "Reloading the Kestrune plug-in in Plug-in Manager. The window closes by itself."},
        {Issue::ready, guidanceOf(Level::ready), "The Kestrune plug-in is working again."},
    });
}

// What happened is recorded even when its hint cannot be shown. That is why the loss is not told
// late, while the recovery still is.
TEST_F(StatusMenuTest, HintsAreDroppedWhileAnotherApplicationIsInFrontButTheFlagsStillChange) {
    // Lightroom has not been started yet, so it cannot be in front. The ready state comes first
    // because only a plug-in that was seen working can be lost.
    publish(snapshotWith(Issue::ready), guidanceOf(Level::ready));
    publish(snapshotWith(Issue::waitingForPlugin), guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 5, 30));
    EXPECT_FALSE(TopHintPanel::shared().isShowing());
    EXPECT_TRUE(status().pluginAnnouncer().lost);
    // Back in Lightroom, the loss is not announced late; the recovery is.
    bringLightroomForward();
    publish(snapshotWith(Issue::waitingForPlugin), guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 6, 30));
    EXPECT_FALSE(TopHintPanel::shared().isShowing());
    publish(snapshotWith(Issue::ready), guidanceOf(Level::ready));
    EXPECT_EQ(hint(), "The Kestrune plug-in is working again.");
    // Any other issue forgets everything.
    publish(snapshotWith(Issue::lightroomClosed), guidanceOf(Level::idle));
    // Compared with a newly made announcer, so a field added to it later is covered by this check
    // too.
    EXPECT_EQ(status().pluginAnnouncer(), PluginAnnouncer{});
}

// The same command has two outcomes. If the updater cannot check, it opens the settings where the
// reason is shown; if it can, it starts a check and leaves the window count alone.
TEST_F(StatusMenuTest, CheckForUpdatesOpensSettingsWhenTheUpdaterCannotCheck) {
    // Without update settings the updater cannot check: the settings show why.
    auto& framework = *sim().simulatedUpdates();
    // Nothing has been configured yet, so no update controller may be created on the way.
    status().checkForUpdates();
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    EXPECT_TRUE(framework.controllers().empty());
    // It opens where the updater's status stands, whatever page was shown last.
    auto* view = delegate->settingsController().view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->selectedTab(), "general");
    sim().settle();
    QLabel* said = nullptr;
    // The label is found by its exact text and must be visible, because a hidden label would not
    // tell the user anything.
    for (auto* label : view->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().toStdString() == KestruneUpdater::kNotConnected) said = label;
    }
    ASSERT_TRUE(said) << "the Updates card says that the update service is not connected";
    // ... where the page shows it, not below its fold.
    const QRect shown(said->mapTo(view, QPoint(0, 0)), said->size());
    EXPECT_TRUE(view->rect().contains(shown)) << shown.y() << " of " << view->height();

    // A configured updater that can check starts the user's check and opens nothing.
    testing::ScopedUpdateHost host;
    testing::configureUpdates(sim(), testing::TestSigningKey().publicKeyBase64());
    auto& updater = KestruneUpdater::shared();
    // The updater was already started during launch, before there were any settings for it.
    // Clearing the flag lets start() run again with the configuration that now exists.
    updater.started = false;
    updater.start();
    sim().settle();
    // A held cycle keeps the user's check open, so the counts are read while it is still under
    // way.
    framework.enqueue(SimulatedUpdateFramework::Cycle::held());
    status().checkForUpdates();
    sim().settle();
    EXPECT_EQ(delegate->settingsController().showCount(), 1);
    EXPECT_EQ(framework.feedRequests().size(), 2u) << "the check at launch and the user's";
    // Lets the held check finish before the test ends.
    framework.releaseHeld();
    sim().settle();
}

// Starts the tour twice: first with the widget hidden, which gives a tour but no card on screen,
// then with the widget visible, where the card has a place to stand.
TEST_F(StatusMenuTest, ShowTipsStartsTheTourAfreshAtTheVisibleWidget) {
    auto& tour = FirstStartTourController::shared();
    // Fixed answers replace the questions about Develop, the connection and the front application,
    // so the simulated session need not be brought into that state.
    tour.environment.developOpen = [] { return true; };
    tour.environment.connectionReady = [] { return true; };
    tour.environment.lightroomFrontmost = [] { return true; };
    // The cast to a reference throws if another kind of presenter is in use, so a wrong setup ends
    // the test here.
    auto& presenter = dynamic_cast<PanelTourPresenter&>(tour.presenter());
    status().showTips();
    ASSERT_TRUE(tour.tour);
    EXPECT_EQ(tour.tour->cards.size(), 8u) << "Develop is open: its card is left out";
    EXPECT_EQ(presenter.panel(), nullptr) << "the widget is hidden";
    // No settling comes between these two calls, because outside Lightroom the visibility rule
    // would hide the widget again.
    delegate->centerWidget();
    status().showTips();
    ASSERT_NE(presenter.panel(), nullptr);
    const Rect widget = delegate->widgetPanel().panel()->frame();
    const Rect card = presenter.panel()->panel()->frame();
    EXPECT_DOUBLE_EQ(card.midY(), widget.midY()) << "beside the visible widget";
    // The card may stand on either side of the widget, as long as the two do not overlap
    // horizontally.
    EXPECT_TRUE(card.maxX() <= widget.minX() || card.minX() >= widget.maxX());
}

}  // namespace
}  // namespace kestrune
