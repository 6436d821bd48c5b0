// The setup window over an autopilot whose published values the test sets, and the permission
// guide beside the simulated System Settings. With KESTRUNE_RENDER_DIR set, the four setup states
// and both guide states are rendered to PNG files there.
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Setup/PermissionHelperPanel.hpp"
#include "Kestrune/Setup/SetupWindowView.hpp"
#include "Kestrune/Interface/AppIconImage.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/UpdateFixtures.hpp"
#include "Support/ViewFit.hpp"

#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;
using SetupPanel = SetupWindowModel::Panel;
using ::testing::ElementsAre;
using ::testing::Pair;

// The wait counters are left as a new FirstRunGuidance has them, so a test that wants a wait line
// sets waited and waitLimit itself afterwards.
FirstRunGuidance setupGuidance(Level level, std::string title, std::string detail = "",
                          std::optional<FirstRunAction> primary = {}, std::optional<FirstRunAction> secondary = {}) {
    FirstRunGuidance g;
    g.level = level;
    g.title = std::move(title);
    g.detail = std::move(detail);
    g.primary = primary;
    g.secondary = secondary;
    return g;
}

TEST(SetupWindowModelTest, StepDetailsAndWaitLines) {
    // The formatter ignores the time it is given, so the expected text depends on neither the
    // clock nor the locale: 100.0 reads as 14:05.
    auto time = [](double) { return std::string("14:05"); };
    using State = SetupFlow::State;
    EXPECT_EQ(SetupWindowModel::detail(SetupStep::plugin, State::done, 100.0, time), "Installed 14:05");
    // Without a stored time the finished plug-in step has no detail at all, not an "Installed"
    // with nothing after it.
    EXPECT_EQ(SetupWindowModel::detail(SetupStep::plugin, State::done, std::nullopt, time), std::nullopt);
    EXPECT_EQ(SetupWindowModel::detail(SetupStep::accessibility, State::done, {}, time), "Allowed");
    EXPECT_EQ(SetupWindowModel::detail(SetupStep::lightroom, State::done, {}, time), "Connected and working");
    EXPECT_EQ(SetupWindowModel::detail(SetupStep::lightroom, State::current, {}, time), std::nullopt);

    auto waiting = [](std::optional<int> waited, std::optional<int> limit) {
        FirstRunGuidance g;
        g.waited = waited;
        g.waitLimit = limit;
        return SetupWindowModel::waitLine(g);
    };
    using Line = SetupWindowModel::WaitLine;
    EXPECT_EQ(waiting(4, 10), (Line{4, 10, "Waiting\u2026 4 of 10 s"}));
    EXPECT_EQ(waiting(12, 10), (Line{10, 10, "Waiting\u2026 10 of 10 s"})) << "a full bar";
    // The text keeps the real limit of 0, but the bar's total is raised to 1; a QProgressBar
    // ranging from 0 to 0 would show a busy indicator instead.
    EXPECT_EQ(waiting(0, 0), (Line{0, 1, "Waiting\u2026 0 of 0 s"})) << "never a total of 0";
    EXPECT_EQ(waiting(3, std::nullopt), std::nullopt);
    EXPECT_EQ(waiting(std::nullopt, 10), std::nullopt);

    // Equal keys mean the same status. The pacing test below depends on the same rule: a guidance
    // that differs only in its counters shows at once, while one with another title is held back.
    const auto key = SetupWindowModel::StatusKey::of(setupGuidance(Level::working, "A"));
    auto counted = setupGuidance(Level::working, "A");
    counted.waited = 3;
    counted.waitLimit = 10;
    EXPECT_EQ(SetupWindowModel::StatusKey::of(counted), key) << "the counters are not part of the status";
}

class SetupWindowTest : public testing::PlatformTest {
protected:
    // Publishes the starting state before a view exists: the plug-in is missing and its
    // installation is under way. The autopilot is a shared object, so a test that wants another
    // start assigns its own values before calling open(), as the completion test does.
    SetupWindowTest() {
        // The autopilot is never started here: the test publishes its values.
        autopilot().snapshot = testing::snapshotWith(Issue::pluginMissing);
        autopilot().guidance = setupGuidance(Level::working, "Installing the Kestrune plug-in\u2026", "This takes a few seconds.");
    }
    FirstRunAutopilot& autopilot() { return FirstRunAutopilot::shared(); }
    // Shows the view at a fixed size and settles the simulation before handing it over, so the
    // caller can read its panel and texts at once. The view stays bound to the shared autopilot:
    // values assigned later reach it at the next settle() or advance().
    std::unique_ptr<SetupWindowView> open() {
        auto view = std::make_unique<SetupWindowView>(autopilot());
        view->resize(700, 486);
        view->show();
        sim().settle();
        return view;
    }
    // Settles first, so that values published just before are on screen when the fit is checked.
    // The guide's tests further down call the free function of the same name, which does not
    // settle.
    void renderSetup(QWidget& view, const std::string& name) {
        sim().settle();
        testing::expectViewFits(view, name);
    }
};

TEST_F(SetupWindowTest, TheSidebarAndThePanelFollowTheFlow) {
    auto view = open();
    EXPECT_EQ(view->panel(), SetupPanel::plugin);
    EXPECT_FALSE(view->heroAttention());
    EXPECT_TRUE(view->heroWorking());
    // Each step reports its own state and not its place in the order: Accessibility already reads
    // as allowed while the plug-in step before it is still open.
    EXPECT_THAT(view->sidebar(), ElementsAre(Pair("Kestrune in Lightroom", std::nullopt), Pair("Accessibility", "Allowed"),
                                             Pair("Open Lightroom", std::nullopt)));
    EXPECT_THAT(view->panelTexts(), ElementsAre("Installing the Kestrune plug-in\u2026", "This takes a few seconds."));
    renderSetup(*view, "SetupPlugin");

    // The permission step, then its refused variant.
    sim().systemSettings().setLocaleIdentifier("de_DE");
    auto denied = testing::snapshotWith(Issue::permissionMissing);
    // Only the snapshot changes here; the guidance is still the one about installing. The panel
    // follows the snapshot with settle() alone, without the hold that the statuses get.
    autopilot().snapshot = denied;
    autopilot().pluginInstalledAt = std::optional<double>(0);
    sim().settle();
    EXPECT_EQ(view->panel(), SetupPanel::accessibility);
    EXPECT_EQ(view->sidebar()[0].second, "Installed 00:00");
    ASSERT_NE(view->button("Open Accessibility Settings\u2026"), nullptr);
    renderSetup(*view, "SetupAccessibility");
    // The refused variant is picked by the guidance: the snapshot says everything is ready, yet
    // the panel goes to the refusal and not to completion. No time is advanced, so the refusal
    // does not wait behind the status before it.
    autopilot().snapshot = testing::readySnapshot();
    autopilot().guidance = setupGuidance(Level::attention, FirstRunGuidance::kPermissionRefused);
    sim().settle();
    EXPECT_EQ(view->panel(), SetupPanel::accessibilityRefused);
    EXPECT_TRUE(view->heroAttention());
    EXPECT_EQ(view->panelTexts().front(), FirstRunGuidance::kPermissionRefused);

    // The Lightroom step shows the paced guidance with its buttons.
    autopilot().snapshot = testing::snapshotWith(Issue::lightroomClosed);
    autopilot().guidance =
        setupGuidance(Level::idle, "Open Lightroom to continue", "", FirstRunAction::openLightroom, FirstRunAction::restartLightroom);
    sim().advance(3);  // past the pacing of the statuses before
    EXPECT_EQ(view->panel(), SetupPanel::lightroom);
    EXPECT_THAT(view->panelTexts(), ElementsAre("Open Lightroom to continue")) << "an empty detail shows no body";
    EXPECT_NE(view->button("Open Lightroom"), nullptr);
    EXPECT_NE(view->button("Restart Lightroom"), nullptr);
    renderSetup(*view, "SetupLightroom");

    // Lightroom runs without the plug-in: the longest detail of the step shows whole.
    auto running = testing::snapshotWith(Issue::lightroomClosed);
    running.lightroomRunning = true;
    autopilot().snapshot = running;
    autopilot().guidance = setupGuidance(
        Level::attention, "Kestrune is not running in Lightroom",
        "Most likely the plug-in is switched off. In Lightroom open File, Plug-in Manager, select Kestrune and click "
        "Enable (or Reload). If it is not in the list at all, click Add and choose the Kestrune.lrplugin folder (Show "
        "plug-in folder). If it already shows as enabled, restart Lightroom.",
        FirstRunAction::enablePlugin, FirstRunAction::restartLightroom);
    sim().advance(3);
    EXPECT_EQ(view->panel(), SetupPanel::lightroom);
    EXPECT_EQ(view->panelTexts().front(), "Kestrune is not running in Lightroom");
    renderSetup(*view, "SetupLightroomNotRunning");
}

// The sidebar, the panel and the notices are drawn in the appearance's own text colour: light text
// on the dark window, dark text on the light one. Each text is found by its label and the lightest
// and darkest pixels of its area are compared with the window's ground.
TEST_F(SetupWindowTest, EveryTextStandsOutFromTheWindowInBothAppearances) {
    autopilot().notices = FirstRunNotice::current(AppInstallLocation::downloads, {"/Volumes/K/Kestrune %d.app"}, std::nullopt);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The view is drawn as a child of a window whose palette is set by hand. It takes its
        // colours from that parent, and the filled background gives the ground to compare with.
        QWidget window;
        QPalette colours;
        colours.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
        colours.setColor(QPalette::WindowText, dark ? QColor(235, 235, 240) : QColor(28, 28, 30));
        window.setPalette(colours);
        window.setAutoFillBackground(true);
        window.resize(700, 486);
        auto* view = new SetupWindowView(autopilot(), &window);
        view->resize(700, 486);
        window.show();
        sim().settle();
        const QImage drawn = window.grab().toImage();
        const int ground = colours.color(QPalette::Window).lightness();
        int texts = 0;
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            // Label coordinates are used directly as pixel positions in the grabbed image, which
            // holds while the grab has a device pixel ratio of 1. mapTo() needs the window to be
            // an ancestor of the label.
            const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
            int farthest = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    farthest = std::max(farthest, std::abs(drawn.pixelColor(x, y).lightness() - ground));
                }
            }
            ++texts;
            // The distance has no sign, but 90 still fixes the direction. On the light ground of
            // 236 a pixel must be darker than 146, as 236 + 90 passes 255; on the dark ground of
            // 30 it must be lighter than 120. The palette's own text colour is about 207 away in
            // both cases.
            EXPECT_GT(farthest, 90) << label->text().toStdString() << " hardly differs from the window";
        }
        EXPECT_GE(texts, 5) << "the header, the step titles and the panel's texts";
    }
}

// "Download Kestrune again" leads to the update host's download page; a build without an update
// host has no page to open, and the panel shows no button for it.
TEST_F(SetupWindowTest, TheDownloadButtonNeedsADownloadPage) {
    for (const std::string host : {"", "updates.test"}) {
        // Declared before the view, so it outlives it: the button's creation and the click both
        // happen under the same host.
        testing::ScopedUpdateHost scoped(host);
        autopilot().snapshot = testing::snapshotWith(Issue::bundleUnavailable);
        autopilot().guidance = setupGuidance(Level::attention, "This copy of Kestrune is incomplete", "",
                                        FirstRunAction::downloadApp);
        auto view = open();
        sim().advance(3);  // past the pacing of the statuses before
        EXPECT_THAT(view->panelTexts(), ElementsAre("This copy of Kestrune is incomplete")) << host;
        QPushButton* download = view->button("Download Kestrune again");
        EXPECT_EQ(download != nullptr, !host.empty()) << host;
        // A copy of the list before the click. The session carries on from one pass to the next,
        // so the check is for one address more and not for an absolute count.
        const auto opened = sim().session().openedURLs();
        if (download) download->click();
        sim().settle();
        if (host.empty()) {
            EXPECT_EQ(sim().session().openedURLs(), opened);
        } else {
            ASSERT_EQ(sim().session().openedURLs().size(), opened.size() + 1);
            EXPECT_EQ(sim().session().openedURLs().back(), "https://updates.test/");
        }
    }
}

// The clock in this test: the first status appears at 0, the counters change and B comes at 0.5, C
// at 0.7, and C shows between 1.3 and 1.5. The hold of 1.4 s thus runs from the moment a status
// appeared. Neither the counter update nor a newer guidance restarts it: counted from 0.5 it would
// last until 1.9.
TEST_F(SetupWindowTest, StatusesStayOnScreenForTheirTimeAndCountersUpdateAtOnce) {
    auto view = open();
    const std::string first = "Installing the Kestrune plug-in\u2026";
    EXPECT_EQ(view->settled().title, first);

    sim().advance(0.5);
    auto counting = setupGuidance(Level::working, first, "This takes a few seconds.");
    counting.waited = 3;
    counting.waitLimit = 10;
    autopilot().guidance = counting;
    sim().settle();
    EXPECT_EQ(view->settled().waited, 3) << "the same status: its counters show at once";
    auto* bar = view->findChild<QProgressBar*>("waitBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 3);

    autopilot().guidance = setupGuidance(Level::action, "B");
    sim().advance(0.2);
    autopilot().guidance = setupGuidance(Level::action, "C");
    sim().settle();
    EXPECT_EQ(view->settled().title, first) << "held for 1.4 s";
    sim().advance(0.6);
    EXPECT_EQ(view->settled().title, first);
    sim().advance(0.2);
    EXPECT_EQ(view->settled().title, "C") << "the latest guidance; B was never shown";

    // Back to the status on screen before its time is up: nothing waits.
    autopilot().guidance = setupGuidance(Level::action, "D");
    autopilot().guidance = setupGuidance(Level::action, "C");
    sim().advance(2);
    EXPECT_EQ(view->settled().title, "C");
}

TEST_F(SetupWindowTest, SetupCompletesAfterEightQuietSecondsOrAtGoToLightroom) {
    autopilot().snapshot = testing::readySnapshot();
    autopilot().guidance = setupGuidance(Level::ready, "Ready");
    auto view = open();
    EXPECT_EQ(view->panel(), SetupPanel::complete);
    renderSetup(*view, "SetupComplete");
    // Five of the eight seconds pass, then an open step breaks the wait off. Had it gone on, 5 +
    // 7.9 = 12.9 s would have completed the setup; started afresh, 7.9 s is too short and 8.1 s is
    // enough.
    sim().advance(5);
    autopilot().snapshot = testing::snapshotWith(Issue::waitingForPlugin);  // a step opens again
    sim().settle();
    autopilot().snapshot = testing::readySnapshot();
    sim().advance(7.9);
    EXPECT_FALSE(defaults().boolean("setupCompleted")) << "the reopened step restarted the wait";
    sim().advance(0.2);
    EXPECT_TRUE(defaults().boolean("setupCompleted"));

    defaults().set("setupCompleted", PlistValue(false));
    bool completedWhenPosted = false;
    // Delivery on the posting thread runs the observer inside the post, so it reads the setting as
    // it is at that moment. This pins the order: setupCompleted is stored first, then the
    // notification goes out. A read after the click could not tell the two orders apart.
    auto observer = platform().notifications.addObserver(
        ShellNotifications::kestruneFinishSetup, nullptr, DeliveryQueue::postingThread,
        [&](const Notification&) { completedWhenPosted = defaults().boolean("setupCompleted"); });
    ASSERT_NE(view->button(SetupWindowView::kGoToLightroom), nullptr);
    view->button(SetupWindowView::kGoToLightroom)->click();
    EXPECT_TRUE(completedWhenPosted);
}

TEST_F(SetupWindowTest, NoticesShowTheirArgumentAndHandTheirActionToSetup) {
    int quits = 0;
    // Counts how often the other copies are looked up and reports none, so there is nothing to
    // quit. An increase after the click shows that the notice's action reached the setup code.
    autopilot().env.otherCopies = [&] {
        ++quits;
        return std::vector<RunningApplicationPtr>{};
    };
    autopilot().env.capture = [] { return testing::snapshotWith(Issue::pluginMissing); };
    // The path contains %d: it must reach the notice's text unchanged and not be read as a format.
    autopilot().notices = FirstRunNotice::current(AppInstallLocation::downloads, {"/Volumes/K/Kestrune %d.app"}, std::nullopt);
    auto view = open();
    auto texts = view->noticeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].first, "Another copy of Kestrune is running");
    EXPECT_EQ(texts[1].second,
              "Another copy is running from /Volumes/K/Kestrune %d.app. Two copies handle the keyboard twice. Quit the "
              "other one.");
    ASSERT_NE(view->button("Quit the other copy"), nullptr);
    const int before = quits;
    view->button("Quit the other copy")->click();
    EXPECT_GT(quits, before);
}

void renderSetup(QWidget& widget, const std::string& name) { testing::expectViewFits(widget, name); }

class PermissionHelperTest : public testing::PlatformTest {
protected:
    PermissionHelperPanel& guide() { return PermissionHelperPanel::shared(); }
    // The outer panel() is the guide's widget, the inner one its panel on the platform side, whose
    // frame is in screen coordinates with y growing upwards from the bottom edge. The tests read
    // it after show().
    Rect cardFrame() { return guide().panel()->panel()->frame(); }
    static constexpr Size kCard{248, 140};
};

TEST_F(PermissionHelperTest, TheCardIsPlacedBesideSystemSettings) {
    const Rect screen(0, 0, 1440, 875);
    struct Case {
        std::string name;
        std::optional<Rect> settings;
        Point origin;
    };
    // Origins for a 248 × 140 card. Small window: 100 + 400 + 12 = 512 on its right, centred
    // vertically at 300 + (300 - 140) / 2 = 380. Near the right edge that side would end at 1432 +
    // 248, past 1440, so the card goes left to 1100 - 248 - 12 = 840. With no room on either side
    // it moves inside the window, 20 from its right and bottom edges. In the last case the centred
    // y would be -20 and is raised to 12.
    const std::vector<Case> cases = {
        {"no System Settings", std::nullopt, {1440 - 248 - 24, 48}},
        {"large window: inside its corner", Rect(100, 100, 560, 420), {112, 112}},
        {"small window: on its right", Rect(100, 300, 400, 300), {512, 380}},
        {"near the right edge: on its left", Rect(1100, 300, 320, 300), {840, 380}},
        {"no room on either side", Rect(150, 300, 1100, 300), {1250 - 248 - 20, 320}},
        {"clamped into the screen", Rect(-200, -100, 400, 300), {212, 12}},
    };
    for (const auto& c : cases) {
        // Width alone does not make a window large: the 1100 × 300 one is far wider than the 560 ×
        // 420 one, yet its card does not go to the lower left corner.
        const Rect frame = PermissionHelperPanel::frame(kCard, c.settings, screen);
        EXPECT_DOUBLE_EQ(frame.origin.x, c.origin.x) << c.name;
        EXPECT_DOUBLE_EQ(frame.origin.y, c.origin.y) << c.name;
    }
    // A visible frame too small for the card: the upper bounds win.
    const Rect tiny = PermissionHelperPanel::frame(kCard, std::nullopt, Rect(0, 0, 100, 100));
    // The lower and upper bounds contradict each other here, so the order of clamping shows: 100 -
    // 248 - 12 = -160 is kept although it lies left of the frame.
    EXPECT_DOUBLE_EQ(tiny.origin.x, 100 - 248 - 12);
    EXPECT_DOUBLE_EQ(tiny.origin.y, 100 - 140 - 12);
}

TEST_F(PermissionHelperTest, TheSystemSettingsWindowIsFoundOnlyWhenItQualifies) {
    auto& windows = sim().windowServer();
    // The window list measures y downwards from the top of the screen, the guide upwards from the
    // bottom, so the expected values need the screen height.
    const double height = windows.screens().front().frame.height();
    EXPECT_EQ(PermissionHelperPanel::systemSettingsFrame(), std::nullopt) << "not open";
    sim().settingsApp().open(Rect(200, 100, 300, 400));
    EXPECT_EQ(PermissionHelperPanel::systemSettingsFrame(), std::nullopt) << "exactly 300 wide is too narrow";
    sim().settingsApp().move(Rect(200, 100, 301, 251));
    // At 301 wide the window qualifies. Its lower edge lies 100 + 251 = 351 below the top of the
    // screen, hence the flipped origin of height - 351.
    EXPECT_EQ(PermissionHelperPanel::systemSettingsFrame(), Rect(200, height - 351, 301, 251));

    // Bad entries in front of it are skipped: no owner, a text owner, an unreadable process.
    PlistValue::Dictionary noOwner{{WindowListKey::layer, PlistValue(0)},
                                   {WindowListKey::bounds, windowBoundsDictionary(Rect(0, 0, 800, 600))}};
    // This entry and the next copy the first and replace just the owner. The 800 × 600 bounds are
    // larger than those of the window that qualifies, so size is not why they are skipped.
    PlistValue::Dictionary textOwner = noOwner;
    textOwner[WindowListKey::ownerPID] = PlistValue(std::string("12"));
    PlistValue::Dictionary hugeOwner = noOwner;
    hugeOwner[WindowListKey::ownerPID] = PlistValue(1e12);
    windows.addRawEntry(PlistValue(noOwner));
    windows.addRawEntry(PlistValue(textOwner));
    windows.addRawEntry(PlistValue(hugeOwner));
    windows.addRawEntry(PlistValue(std::string("not a window")));
    EXPECT_EQ(PermissionHelperPanel::systemSettingsFrame(), Rect(200, height - 351, 301, 251));
    // The window's owner is recognised by the path of its executable; while that cannot be read, a
    // window of the right size counts for nothing.
    sim().session().setExecutablePath(sim().settingsApp().pid(), std::nullopt);
    EXPECT_EQ(PermissionHelperPanel::systemSettingsFrame(), std::nullopt) << "its path cannot be read";
    // The zero byte is added as a string of its own, since a literal converted to std::string
    // would end at it. What follows the byte must not spoil the match.
    sim().session().setExecutablePath(sim().settingsApp().pid(),
                                      std::string("/System/Applications/System Preferences.app/Contents/MacOS/"
                                                  "System Preferences") +
                                          std::string(1, '\0') + "junk");
    EXPECT_TRUE(PermissionHelperPanel::systemSettingsFrame()) << "the older name, up to its zero byte";

    windows.setWindowListAvailable(false);
    EXPECT_EQ(PermissionHelperPanel::systemSettingsFrame(), std::nullopt);
    // Restored so that the next result comes from the missing screen, without which y cannot be
    // flipped.
    windows.setWindowListAvailable(true);
    windows.setScreens({});
    EXPECT_EQ(PermissionHelperPanel::systemSettingsFrame(), std::nullopt) << "no screen";
}

TEST_F(PermissionHelperTest, TheCardFollowsSystemSettingsAndConfirmsBeforeItGoes) {
    const auto screen = sim().windowServer().mainScreen()->visibleFrame;
    guide().show();
    ASSERT_TRUE(guide().isShown());
    auto* panel = guide().panel();
    EXPECT_EQ(panel->panel()->settings().level, PermissionHelperPanel::kLevel);
    EXPECT_TRUE(panel->panel()->settings().nonactivating);
    EXPECT_FALSE(platform().application.isActive()) << "never activates";
    EXPECT_EQ(cardFrame().origin, (Point{screen.maxX() - 248 - 24, screen.minY() + 48}));
    PermissionHelperView* view = nullptr;
    for (auto* child : panel->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<PermissionHelperView*>(child)) view = found;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text().toStdString(), "Switch Kestrune on");
    auto data = PermissionHelperView::dragData();
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile().toStdString(), platform().mainBundle.bundlePath().string());

    // System Settings opens and moves: the card follows at the next 0.4 s tick, only when its place changes.
    const double height = sim().windowServer().screens().front().frame.height();
    sim().settingsApp().open(Rect(300, 200, 700, 500));
    sim().advance(0.4);
    // The window's bottom edge is 200 + 500 = 700 below the top of the screen. As a large window
    // it takes the card 12 inside its lower left corner, so x is 300 + 12 = 312.
    EXPECT_EQ(cardFrame().origin, (Point{312, height - 700 + 12}));
    const int moves = guide().frameChanges();
    // Five ticks pass with the window at rest. The frame is set when the computed place differs,
    // so the counter must stand still.
    sim().advance(2);
    EXPECT_EQ(guide().frameChanges(), moves) << "a still window moves nothing";
    sim().settingsApp().closeWindow();
    sim().advance(0.4);
    EXPECT_EQ(cardFrame().origin, (Point{screen.maxX() - 248 - 24, screen.minY() + 48}));
    renderSetup(*panel, "PermissionGuide");
    // The hint shows whole in the card: not cut short, hidden or moved into a tool tip.
    QLabel* hint = view->hintLabel();
    EXPECT_EQ(hint->text().toStdString(), "Drag the icon into the list, or turn on the switch next to Kestrune there.");
    EXPECT_TRUE(hint->isVisibleTo(view));
    // heightForWidth() gives the height the wrapped text needs at the present width; a lower label
    // would cut off its last line.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
    EXPECT_GE(view->dragRow()->y(), hint->geometry().bottom()) << "the drag row stands below the whole hint";
    EXPECT_TRUE(view->toolTip().isEmpty());

    // A second show reuses the panel.
    guide().show();
    EXPECT_EQ(guide().panel(), panel);

    int actions = 0;
    // The confirmation is still up after 1.2 s and gone by 1.4 s; by then the action has run
    // exactly once.
    guide().showDone([&] { ++actions; });
    sim().settle();
    EXPECT_EQ(view->titleLabel()->text().toStdString(), "Done. Back to Kestrune\u2026");
    EXPECT_TRUE(view->hintLabel()->isHidden());
    renderSetup(*panel, "PermissionGuideDone");
    sim().advance(1.2);
    EXPECT_TRUE(guide().isShown());
    sim().advance(0.2);
    EXPECT_FALSE(guide().isShown());
    EXPECT_EQ(actions, 1);

    // Without a card the action runs at once.
    guide().showDone([&] { ++actions; });
    EXPECT_EQ(actions, 2);
}

TEST_F(PermissionHelperTest, AShowDuringTheConfirmationKeepsTheCard) {
    guide().show();
    int actions = 0;
    guide().showDone([&] { ++actions; });
    sim().advance(0.5);
    // The second show arrives 0.5 s into the confirmation. It puts the card back to its first
    // state, so done is false, and keeps it on screen, but the pending action survives. At 1.5 s
    // the time for closing has passed.
    guide().show();
    sim().advance(1.0);
    EXPECT_EQ(actions, 1) << "the action still runs";
    EXPECT_TRUE(guide().isShown()) << "the later show is not undone";
    EXPECT_FALSE(guide().model().done);
}

// The card's colours follow the appearance: its texts and the drag row's ground and border are the
// primary label colour (dark on the light material, light on the dark one) at their opacities.
TEST(PermissionHelperColoursTest, FollowTheAppearanceAndTheConfirmation) {
    const QColor accent(0, 122, 255);
    struct Case {
        bool dark;
        bool done;
        int ink;       // the primary colour's red, green and blue
        bool darkGround;
        double border;
    };
    // Among the values checked here, done changes just the drag row's border, which goes to 0; the
    // outline keeps the accent colour in all four cases.
    const Case cases[] = {
        {false, false, 0, false, 0.22},
        {false, true, 0, false, 0.0},
        {true, false, 255, true, 0.22},
        {true, true, 255, true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dark ? "dark" : "light") + (c.done ? ", done" : ""));
        const auto colours = PermissionHelperColours::of(c.dark, c.done, accent);
        EXPECT_EQ(colours.material.lightness() < 80, c.darkGround);
        EXPECT_EQ(colours.material.alpha(), 255);
        for (const QColor& ink : {colours.primary, colours.secondary, colours.rowFill, colours.rowBorder}) {
            EXPECT_EQ(ink.rgb(), QColor(c.ink, c.ink, c.ink).rgb());
        }
        // The tolerance of 0.01 covers an alpha rounded to steps of 1/255, about 0.004.
        EXPECT_NEAR(colours.primary.alphaF(), 0.85, 0.01);
        EXPECT_NEAR(colours.secondary.alphaF(), 0.55, 0.01);
        EXPECT_NEAR(colours.rowFill.alphaF(), 0.07, 0.01);
        EXPECT_NEAR(colours.rowBorder.alphaF(), c.border, 0.01);
        EXPECT_EQ(colours.outline.rgb(), accent.rgb());
        EXPECT_NEAR(colours.outline.alphaF(), 0.5, 0.01);
    }
}

// Drawn in the dark appearance, the card is a dark card with light texts; in the light one the
// other way round.
TEST_F(PermissionHelperTest, TheCardIsDrawnInTheSessionsAppearance) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the view is made, as the view takes its appearance from the session and is
        // handed none itself.
        sim().systemSettings().setDarkAppearance(dark);
        PermissionHelperPanel::Model model;
        PermissionHelperView view(model);
        view.show();
        QApplication::processEvents();
        const QImage drawn = view.grab().toImage();
        renderSetup(view, dark ? "PermissionGuideDark" : "PermissionGuideLight");
        // The ground below the drag row, and the lightest and darkest ink of the hint's words.
        const QColor ground = drawn.pixelColor(PermissionHelperView::kIconSide, drawn.height() - 8);
        int lightest = 0;
        int darkest = 255;
        const QRect hint = view.hintLabel()->geometry();
        for (int y = hint.top(); y <= hint.bottom(); ++y) {
            for (int x = hint.left(); x <= hint.right(); ++x) {
                const int lightness = drawn.pixelColor(x, y).lightness();
                lightest = std::max(lightest, lightness);
                darkest = std::min(darkest, lightness);
            }
        }
        if (dark) {
            EXPECT_LT(ground.lightness(), 80);
            EXPECT_GT(lightest, ground.lightness() + 60) << "light words on the dark card";
        } else {
            EXPECT_GT(ground.lightness(), 200);
            EXPECT_LT(darkest, ground.lightness() - 60) << "dark words on the light card";
        }
    }
}

// The card fades in over 0.25 s each time it is shown, from alpha 0; a second show fades the same
// panel in again.
TEST_F(PermissionHelperTest, TheCardFadesInOverAQuarterOfASecond) {
    guide().show();
    auto* panel = guide().panel();
    QPropertyAnimation* fade = guide().fadeIn();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->targetObject(), panel);
    EXPECT_EQ(fade->propertyName(), "windowOpacity");
    EXPECT_EQ(fade->duration(), 250);
    EXPECT_EQ(fade->startValue().toDouble(), 0.0);
    EXPECT_EQ(fade->endValue().toDouble(), 1.0);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_LT(panel->windowOpacity(), 1.0) << "not at full alpha at once";
    // Jumps to the end of the 250 ms without waiting for real time. fade is not used after this;
    // the second show's animation is asked for again.
    fade->setCurrentTime(250);
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);

    guide().show();
    EXPECT_EQ(guide().panel(), panel);
    ASSERT_NE(guide().fadeIn(), nullptr);
    EXPECT_EQ(guide().fadeIn()->state(), QAbstractAnimation::Running);
    EXPECT_LT(panel->windowOpacity(), 1.0) << "from alpha 0 again";
}

// The drag row shows the application's icon at 30 × 30, and dragging it offers the bundle's file
// address with that icon at 48 × 48 (the bundle's picture, not the symbol standing in for it).
TEST_F(PermissionHelperTest, TheDragRowOffersTheBundleWithTheApplicationsIcon) {
    const auto shipped = std::filesystem::path(kestrune::testing::builtBundle()) / "Contents/Resources/KestruneAppIcon.icns";
    // The picture is put into the simulated bundle before the view is built; without it the row
    // would show a symbol and the cast below would give null.
    ASSERT_TRUE(std::filesystem::copy_file(shipped, platform().mainBundle.resourcesPath() / "KestruneAppIcon.icns"));
    PermissionHelperPanel::Model model;
    PermissionHelperView view(model);
    view.show();
    QApplication::processEvents();
    auto* icon = dynamic_cast<AppIconImage*>(view.dragRowIcon());
    ASSERT_NE(icon, nullptr) << "the application's icon, not a symbol";
    EXPECT_FALSE(icon->image().isNull());
    EXPECT_EQ(icon->size(), QSize(30, 30));
    EXPECT_EQ(view.dragRow()->cursor().shape(), Qt::OpenHandCursor);

    const auto data = PermissionHelperView::dragData();
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front(), QUrl::fromLocalFile(QString::fromStdString(platform().mainBundle.bundlePath().string())));
    const QImage image = PermissionHelperView::dragImage().toImage();
    ASSERT_EQ(image.size(), QSize(48, 48));
    const QImage expected = icon->image().scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const QPoint at : {QPoint(24, 24), QPoint(12, 12), QPoint(36, 30)}) {
        const QColor drawn = image.pixelColor(at);
        const QColor wanted = expected.pixelColor(at);
        // The three channel differences are added up: 10 on each still passes, 31 on one fails.
        // This leaves room for small differences in scaling.
        EXPECT_LE(std::abs(drawn.red() - wanted.red()) + std::abs(drawn.green() - wanted.green()) +
                      std::abs(drawn.blue() - wanted.blue()),
                  30)
            << at.x() << "," << at.y();
    }
}

}  // namespace
}  // namespace kestrune
