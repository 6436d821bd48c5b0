/*
 * Checks the connection page in two layers: the values computed from a snapshot, a guidance and
 * some times, and the Qt view that draws them and passes clicks on. The model tests go through
 * page(), which returns a finished page without a window. The view tests write to the snapshot,
 * guidance and lastChecked of the shared autopilot, let settle() bring the change to the view,
 * then compare page and widgets. Some of them also read the analytics service, because the view
 * reports snapshots there in its initial setup form but not in its check form.
 */
#include "Kestrune/Setup/ConnectionPageModel.hpp"
#include "Kestrune/Setup/ConnectionSetupView.hpp"

#include "Kestrune/Analytics/AnalyticsBench.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Setup/SetupWindowView.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Support/PlatformTest.hpp"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gmock/gmock.h>

namespace kestrune {
namespace {

using Level = FirstRunGuidance::Level;
using Issue = ConnectionSnapshot::Issue;
using StepState = ConnectionPageModel::StepState;
using testing::guidanceOf;
using testing::snapshotWith;

// Builds the page with a formatter that only marks which form was asked for, so the expected texts
// do not depend on locale or time zone: 1000 with seconds becomes "long@1000", without them
// "short@1000". Mind the order: installedAt comes before checkedAt in these parameters, but after
// it in the Input.
ConnectionPageModel page(std::optional<ConnectionSnapshot> snapshot, FirstRunGuidance guidance = guidanceOf(Level::idle),
                         std::vector<FirstRunNotice> notices = {}, std::optional<double> installedAt = std::nullopt,
                         std::optional<double> checkedAt = std::nullopt) {
    ConnectionPageModel::Input input{std::move(snapshot), std::move(guidance), std::move(notices), checkedAt, installedAt};
    return ConnectionPageModel::make(input, [](double time, bool withSeconds) {
        return (withSeconds ? "long@" : "short@") + std::to_string(static_cast<long long>(time));
    });
}

std::string buttonTitle(const ConnectionPageModel::Step& step) { return step.button ? step.button->title : "<none>"; }

TEST(ConnectionPageModelTest, BeforeTheFirstCheckOnlyTheStatusBlockShows) {
    auto p = page(std::nullopt, guidanceOf(Level::idle, "Checking the connection"));
    EXPECT_FALSE(p.showsSteps);
    EXPECT_TRUE(p.steps.empty());
    EXPECT_EQ(p.status.title, "Checking the connection");
    EXPECT_FALSE(p.status.detail);
    EXPECT_TRUE(p.status.buttons.empty());
    EXPECT_FALSE(p.status.lastChecked);
    // The time of the last check does not need a snapshot; it appears as soon as checkedAt is set,
    // in the form with seconds.
    EXPECT_EQ(page(std::nullopt, guidanceOf(Level::idle), {}, std::nullopt, 1000).status.lastChecked, "Last checked: long@1000");
}

// Each row pairs a snapshot with a guidance, because the steps depend on both. For example,
// pluginMissing gives actionNeeded and an install button under Level::action, but inProgress and
// no button under Level::working.
TEST(ConnectionPageModelTest, TheStepsFollowTheSnapshotAndTheGuidance) {
    struct Case {
        const char* name;
        ConnectionSnapshot snapshot;
        FirstRunGuidance guidance;
        StepState lightroom, plugin, accessibility, running;
        std::string lightroomValue, pluginValue, pluginButton;
        bool openLightroomEnabled;
    };
    // A plug-in that is present without a version must read "No version info", which is not the
    // same as "Not installed".
    auto noVersion = snapshotWith(Issue::pluginOutdated);
    noVersion.pluginVersion.reset();
    // The version stays at 1.0.0 here; the module flag alone has to turn the second step to
    // actionNeeded and bring the install button back.
    auto moduleNotReady = testing::readySnapshot();
    moduleNotReady.correctionModuleReady = false;
    // An unknown Lightroom version shows as a dash and does not hold the first step back from
    // done.
    auto noLightroomVersion = testing::readySnapshot();
    noLightroomVersion.lightroomVersion.reset();
    // These two differ only in whether Lightroom runs and answers. That decides the button title:
    // "Close Lightroom and install" while it runs, "Update plug-in" once it is closed.
    auto outdatedRunning = snapshotWith(Issue::pluginOutdated);
    auto outdatedClosed = outdatedRunning;
    outdatedClosed.lightroomRunning = false;
    outdatedClosed.heartbeatFresh = false;
    auto withPrimary = [](Level level, FirstRunAction action) {
        auto g = guidanceOf(level, "g");
        g.primary = action;
        return g;
    };
    // The last column is true just in the three rows built on outdatedClosed, since opening
    // Lightroom makes sense only while it is closed. The two waitingForPlugin rows show the fourth
    // step following the level: inProgress while working, actionNeeded when the user has to act.
    const Case cases[] = {
        {"ready", testing::readySnapshot(), guidanceOf(Level::ready), StepState::done, StepState::done, StepState::done, StepState::done,
         "14.1", "1.0.0", "<none>", false},
        {"unsupported", snapshotWith(Issue::unsupportedLightroom), guidanceOf(Level::action), StepState::actionNeeded,
         StepState::done, StepState::done, StepState::done, "12.5", "1.0.0", "<none>", false},
        {"noLightroomVersion", noLightroomVersion, guidanceOf(Level::ready), StepState::done, StepState::done, StepState::done,
         StepState::done, "\u2014", "1.0.0", "<none>", false},
        {"lightroomMissing", snapshotWith(Issue::lightroomMissing), guidanceOf(Level::attention), StepState::actionNeeded,
         StepState::done, StepState::done, StepState::done, "14.1", "1.0.0", "<none>", false},
        {"outdatedClosed", outdatedClosed, guidanceOf(Level::action), StepState::done, StepState::actionNeeded, StepState::done,
         StepState::actionNeeded, "14.1", "0.9.0", "Update plug-in", true},
        {"outdatedRunning", outdatedRunning, guidanceOf(Level::action), StepState::done, StepState::actionNeeded, StepState::done,
         StepState::done, "14.1", "0.9.0", "Close Lightroom and install", false},
        {"primaryAlreadyInstalls", outdatedClosed, withPrimary(Level::action, FirstRunAction::installNow), StepState::done,
         StepState::actionNeeded, StepState::done, StepState::actionNeeded, "14.1", "0.9.0", "<none>", true},
        {"primaryIsTheOtherInstall", outdatedClosed, withPrimary(Level::action, FirstRunAction::closeLightroomAndInstall),
         StepState::done, StepState::actionNeeded, StepState::done, StepState::actionNeeded, "14.1", "0.9.0", "Update plug-in", true},
        {"primaryCloseAndInstallRunning", outdatedRunning, withPrimary(Level::action, FirstRunAction::closeLightroomAndInstall),
         StepState::done, StepState::actionNeeded, StepState::done, StepState::done, "14.1", "0.9.0", "<none>", false},
        {"noVersionInfo", noVersion, guidanceOf(Level::action), StepState::done, StepState::actionNeeded, StepState::done, StepState::done,
         "14.1", "No version info", "Close Lightroom and install", false},
        {"missing", snapshotWith(Issue::pluginMissing), guidanceOf(Level::action), StepState::done, StepState::actionNeeded,
         StepState::done, StepState::done, "14.1", "Not installed", "Close Lightroom and install", false},
        {"installing", snapshotWith(Issue::pluginMissing), guidanceOf(Level::working), StepState::done, StepState::inProgress,
         StepState::done, StepState::done, "14.1", "Not installed", "<none>", false},
        {"moduleNotReady", moduleNotReady, guidanceOf(Level::action), StepState::done, StepState::actionNeeded, StepState::done,
         StepState::done, "14.1", "1.0.0", "Close Lightroom and install", false},
        {"waitingWhileWorking", snapshotWith(Issue::waitingForPlugin), guidanceOf(Level::working), StepState::done, StepState::done,
         StepState::done, StepState::inProgress, "14.1", "1.0.0", "<none>", false},
        {"waitingNeedsAction", snapshotWith(Issue::waitingForPlugin), guidanceOf(Level::action), StepState::done, StepState::done,
         StepState::done, StepState::actionNeeded, "14.1", "1.0.0", "<none>", false},
        {"noPermission", snapshotWith(Issue::permissionMissing), guidanceOf(Level::action), StepState::done, StepState::done,
         StepState::actionNeeded, StepState::actionNeeded, "14.1", "1.0.0", "<none>", false},
    };
    for (const auto& c : cases) {
        auto p = page(c.snapshot, c.guidance);
        // An assertion that stops the test, because the lines below index four steps. The row name
        // in each message tells which case failed.
        ASSERT_EQ(p.steps.size(), 4u) << c.name;
        EXPECT_EQ(p.steps[0].state, c.lightroom) << c.name;
        EXPECT_EQ(p.steps[1].state, c.plugin) << c.name;
        EXPECT_EQ(p.steps[2].state, c.accessibility) << c.name;
        EXPECT_EQ(p.steps[3].state, c.running) << c.name;
        EXPECT_EQ(p.steps[0].value, c.lightroomValue) << c.name;
        EXPECT_EQ(p.steps[1].value, c.pluginValue) << c.name;
        EXPECT_EQ(buttonTitle(p.steps[1]), c.pluginButton) << c.name;
        // The first step has a button in every row, so it is read without a check; only its
        // enabled state changes.
        EXPECT_EQ(p.steps[0].button->enabled, c.openLightroomEnabled) << c.name;
    }
}

TEST(ConnectionPageModelTest, StepTextsAreFixed) {
    // Waiting for the plug-in is the state in which the fourth step has a button, so its title can
    // be checked here. Ready and pluginMissing, tested further down, have none.
    auto p = page(snapshotWith(Issue::waitingForPlugin), guidanceOf(Level::action));
    EXPECT_EQ(p.steps[0].title, "1. Lightroom Classic");
    EXPECT_EQ(p.steps[1].title, "2. Kestrune Plug-in");
    EXPECT_EQ(p.steps[2].title, "3. Accessibility");
    EXPECT_EQ(p.steps[3].title, "4. Running in Lightroom");
    EXPECT_EQ(p.steps[0].explanation, "Requires Lightroom Classic 13.3 or later. Initial testing used the current version; "
                                      "compatibility with all versions is still being checked.");
    EXPECT_EQ(p.steps[2].value, "Access granted");
    EXPECT_EQ(buttonTitle(p.steps[2]), "Open Accessibility permissions\u2026");
    EXPECT_EQ(p.steps[3].value, "Not connected");
    EXPECT_EQ(buttonTitle(p.steps[3]), "Show plug-in folder");
    EXPECT_EQ(buttonTitle(page(testing::readySnapshot()).steps[3]), "<none>");
    EXPECT_EQ(buttonTitle(page(snapshotWith(Issue::pluginMissing)).steps[3]), "<none>") << "nothing installed to show";
    EXPECT_EQ(page(testing::readySnapshot()).steps[3].value, "Connected to Lightroom");
    EXPECT_EQ(page(snapshotWith(Issue::permissionMissing)).steps[2].value, "Permission required");

    EXPECT_FALSE(page(testing::readySnapshot()).steps[1].note) << "no installation time";
    EXPECT_EQ(page(testing::readySnapshot(), guidanceOf(Level::ready), {}, 1234).steps[1].note,
              "Installed by Kestrune at short@1234 in Lightroom's Modules folder. Photos and the catalog are not touched.");
    // An installation time alone does not bring the note: with an outdated plug-in it stays away
    // even though 1234 is given.
    EXPECT_FALSE(page(snapshotWith(Issue::pluginOutdated), guidanceOf(Level::ready), {}, 1234).steps[1].note);

    // The whole status is compared once, colour included; the other two states are checked by one
    // field each.
    EXPECT_EQ(ConnectionPageModel::stepStatus(StepState::done),
              (ConnectionPageModel::StepStatus{"Done", "checkmark.circle.fill", ConnectionPageModel::StepStatus::Colour::green}));
    EXPECT_EQ(ConnectionPageModel::stepStatus(StepState::inProgress).text, "In progress\u2026");
    EXPECT_EQ(ConnectionPageModel::stepStatus(StepState::actionNeeded).symbol, "circle");
}

TEST(ConnectionPageModelTest, TheStatusBlockShowsDetailWaitButtonsAndColour) {
    // The elapsed 12 s exceed the limit of 10 s on purpose. The page caps them, so both the value
    // and the text say 10 of 10.
    auto g = guidanceOf(Level::working, "Waiting", 12, 10);
    g.detail = "Lightroom is loading the plug-in.";
    g.primary = FirstRunAction::openPluginManager;
    g.secondary = FirstRunAction::restartLightroom;
    auto p = page(snapshotWith(Issue::waitingForPlugin), g);
    EXPECT_EQ(p.status.detail, "Lightroom is loading the plug-in.");
    EXPECT_EQ(p.status.progress, (ConnectionPageModel::Progress{10, 10, "Waiting\u2026 10 of 10 s"}));
    ASSERT_EQ(p.status.buttons.size(), 2u);
    // The primary action comes first and is the prominent one; the secondary follows without
    // emphasis.
    EXPECT_EQ(p.status.buttons[0].title, "Open Plug-in Manager");
    EXPECT_TRUE(p.status.buttons[0].prominent);
    EXPECT_EQ(p.status.buttons[1].title, "Restart Lightroom");
    EXPECT_FALSE(p.status.buttons[1].prominent);
    EXPECT_EQ(p.status.titleColour, ConnectionPageModel::TitleColour::primary);

    // With a limit of 0 the total is raised to 1, so the progress keeps a usable range, while the
    // text still names the real limit: 0 of 0 s.
    EXPECT_EQ(page(std::nullopt, guidanceOf(Level::working, "", 0, 0)).status.progress,
              (ConnectionPageModel::Progress{0, 1, "Waiting\u2026 0 of 0 s"}));
    EXPECT_FALSE(page(std::nullopt, guidanceOf(Level::working, "", 5)).status.progress) << "both counters or none";
    // Action and attention share the orange title; the badges below tell them apart by fill and
    // symbol.
    EXPECT_EQ(page(std::nullopt, guidanceOf(Level::action)).status.titleColour, ConnectionPageModel::TitleColour::orange);
    EXPECT_EQ(page(std::nullopt, guidanceOf(Level::attention)).status.titleColour, ConnectionPageModel::TitleColour::orange);
    EXPECT_EQ(page(std::nullopt, guidanceOf(Level::ready)).status.titleColour, ConnectionPageModel::TitleColour::green);

    // What the badge must look like for one level. A spinner takes the place of the symbol, so the
    // working row expects a default fill and an empty symbol.
    struct Look {
        Level level;
        bool spinner;
        Color fill;
        const char* symbol;
    };
    const Look looks[] = {{Level::ready, false, {0.20, 0.68, 0.36, 1}, "checkmark"},
                          {Level::idle, false, {0.20, 0.50, 0.95, 1}, "arrow.up.forward.app"},
                          {Level::working, true, {}, ""},
                          {Level::action, false, {0.96, 0.60, 0.10, 1}, "arrow.right"},
                          {Level::attention, false, {0.90, 0.27, 0.22, 1}, "exclamationmark"}};
    for (const auto& look : looks) {
        auto badge = ConnectionPageModel::statusBadge(look.level, 26);
        EXPECT_EQ(badge.spinner, look.spinner);
        EXPECT_EQ(badge.fill, look.fill);
        EXPECT_EQ(badge.symbol, look.symbol);
        // The symbol scales with the badge: a size of 26 gives 0.46 * 26 = 11.96.
        EXPECT_DOUBLE_EQ(badge.symbolSize, 0.46 * 26);
    }
}

// The argument replaces the "%@" of the detail as plain text. The path itself holds "%d", "%@" and
// "%n", which must come out unchanged: a second round of replacement or a printf-style call would
// alter them. The other notice has no argument, so the percent sign in "100% of" must survive as
// well.
TEST(ConnectionPageModelTest, NoticeArgumentsGoIntoTheirPlaceholderLiterally) {
    std::vector<FirstRunNotice> notices = {
        {"Another copy of Kestrune is running", "A copy at %@ is running too.", FirstRunAction::quitOtherCopy,
         std::string("/Volumes/%d %@ %n/Kestrune.app")},
        {"Input Monitoring is off", "Turn it on for 100% of features.", FirstRunAction::openInputMonitoringSettings,
         std::nullopt},
    };
    auto p = page(testing::readySnapshot(), guidanceOf(Level::ready), notices);
    ASSERT_EQ(p.notices.size(), 2u);
    EXPECT_EQ(p.notices[0].detail, "A copy at /Volumes/%d %@ %n/Kestrune.app is running too.");
    EXPECT_EQ(p.notices[0].button.title, "Quit the other copy");
    EXPECT_EQ(p.notices[0].button.action, FirstRunAction::quitOtherCopy);
    EXPECT_EQ(p.notices[1].detail, "Turn it on for 100% of features.");
    EXPECT_TRUE(page(std::nullopt, guidanceOf(Level::ready), notices).notices.empty()) << "no notices without a snapshot";
}

class ConnectionSetupViewTest : public testing::PlatformTest {
protected:
    // Counts the setup views at any depth, as findChildren searches recursively. The count tells
    // which form the view has drawn: 0 for the check page, 1 for the initial setup.
    static int setupViews(QWidget& view) {
        int count = 0;
        for (auto* child : view.findChildren<QWidget*>()) count += dynamic_cast<SetupWindowView*>(child) != nullptr;
        return count;
    }
    ConnectionSetupViewTest() {
        // The autopilot's checks see the snapshot the test published last; they are counted.
        autopilot().env.capture = [this] {
            ++checks;
            // The capture has to return a value, so an autopilot without a snapshot is treated as
            // ready.
            return autopilot().snapshot.get().value_or(testing::readySnapshot());
        };
        // The two actions leave only their names behind, which lets a test check their order
        // without moving windows or opening settings.
        autopilot().env.stepAside = [this] { steps.push_back("stepAside"); };
        autopilot().env.showPermissionHelper = [this] { steps.push_back("showPermissionHelper"); };
    }
    FirstRunAutopilot& autopilot() { return FirstRunAutopilot::shared(); }
    AnalyticsService& analytics() { return AnalyticsService::shared(); }
    // Built on the fixture's own simulation. Each view test calls run() on it before it creates a
    // view or opens Lightroom.
    testing::AnalyticsBench bench{sim()};
    // Counts calls of the capture above, which is how a test sees that showing the view forced a
    // check.
    int checks = 0;
    std::vector<std::string> steps;
    // Finds the button by its visible title and presses it. The enabled check matters because Qt
    // ignores click() on a disabled button, and the test would then fail later with a less helpful
    // message. A failed assertion leaves only this helper; the calling test goes on.
    void click(ConnectionSetupView& view, const std::string& title) {
        auto* button = dynamic_cast<QPushButton*>(view.button(title));
        ASSERT_NE(button, nullptr) << title;
        ASSERT_TRUE(button->isEnabled()) << title;
        button->click();
    }
};

TEST_F(ConnectionSetupViewTest, TheCheckPageForcesACheckWhenShownAndHandsButtonsToSetup) {
    bench.run();
    // Taken before the view exists, to be compared at the end: neither the first check nor the
    // later change to ready may alter what analytics holds.
    const auto sampled = analytics().snapshot();
    autopilot().snapshot = snapshotWith(Issue::waitingForPlugin);
    autopilot().guidance = guidanceOf(Level::action, "Kestrune is not answering");
    ConnectionSetupView view(false, autopilot());
    view.resize(520, 640);
    view.show();
    // Exactly one check, and before any settle(), so it happens during show() itself.
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(view.page().steps.size(), 4u);
    EXPECT_EQ(setupViews(view), 0);
    click(view, "Open Accessibility permissions\u2026");
    // The order counts: setup steps aside first and shows the permission helper after that.
    EXPECT_EQ(steps, (std::vector<std::string>{"stepAside", "showPermissionHelper"}))
        << "the permission button opens the Accessibility settings through setup";
    click(view, "Show plug-in folder");
    ASSERT_EQ(sim().session().revealedPaths().size(), 1u);
    // Without an installed bundle to point at, the button reveals the Modules folder that would
    // contain it.
    EXPECT_EQ(sim().session().revealedPaths()[0], sim().home().pluginExchange() / "Modules") << "no bundle installed";

    autopilot().guidance = guidanceOf(Level::ready, "Connected");
    autopilot().snapshot = testing::readySnapshot();
    // Both values are written before settle(), so the view is read only when guidance and snapshot
    // belong together again.
    sim().settle();
    EXPECT_EQ(view.page().status.title, "Connected");
    EXPECT_EQ(view.button("Show plug-in folder"), nullptr);
    EXPECT_EQ(analytics().snapshot(), sampled) << "the check page reports nothing";
}

TEST_F(ConnectionSetupViewTest, ACheckThatChangesOnlyItsTimeRedrawsOnlyThatLine) {
    bench.run();
    autopilot().snapshot = snapshotWith(Issue::waitingForPlugin);
    autopilot().guidance = guidanceOf(Level::action, "Kestrune is not answering");
    autopilot().lastChecked = std::optional<double>(1'800'000'000);
    ConnectionSetupView view(false, autopilot());
    view.show();
    sim().settle();
    // Reads the text from the label on screen and not from the model, since the test is about what
    // gets redrawn.
    auto lastChecked = [&]() -> std::string {
        for (auto* label : view.findChildren<QLabel*>()) {
            if (label->text().startsWith("Last checked: ")) return label->text().toStdString();
        }
        return "<none>";
    };
    const std::string first = lastChecked();
    ASSERT_EQ(first, view.page().status.lastChecked.value_or(""));
    // A QPointer turns null when its widget is destroyed. It can therefore show both outcomes: the
    // same button kept after a change of time, and the button gone after a change of page.
    QPointer<QWidget> button = view.button("Open Accessibility permissions\u2026");
    ASSERT_TRUE(button);

    // 3725 s are 1 h 2 min 5 s, so hour, minute and second all move and the text changes whichever
    // of them it shows.
    autopilot().lastChecked = std::optional<double>(1'800'000'000 + 3725);
    sim().settle();
    EXPECT_NE(lastChecked(), first);
    EXPECT_EQ(lastChecked(), view.page().status.lastChecked.value_or("")) << "the line shows the latest check";
    // The lookup must return the very same widget; an equal button built anew would fail here.
    EXPECT_EQ(view.button("Open Accessibility permissions\u2026"), button.data()) << "the rest of the page stays";

    autopilot().guidance = guidanceOf(Level::ready, "Connected");
    autopilot().snapshot = testing::readySnapshot();
    sim().settle();
    EXPECT_EQ(view.page().status.title, "Connected");
    // The old button must be destroyed by now, not merely hidden, or the pointer would still be
    // set.
    EXPECT_FALSE(button) << "another page is drawn anew";
    EXPECT_EQ(view.button("Show plug-in folder"), nullptr);
    EXPECT_EQ(lastChecked(), view.page().status.lastChecked.value_or(""));
}

TEST_F(ConnectionSetupViewTest, TheSetupWindowsPageFollowsSetup) {
    bench.run();
    ConnectionSetupView view(true, autopilot());
    view.show();  // a check at once
    sim().settle();
    // Compared with the autopilot's own guidance instead of a fixed text, because the check made
    // on showing may have changed it.
    EXPECT_EQ(view.page().status.title, autopilot().guidance->title);
    // Two titles in a row prove that the page keeps following the guidance and does not stop after
    // the first change.
    for (const char* title : {"Installing the plug-in", "Open Lightroom"}) {
        autopilot().guidance = guidanceOf(Level::working, title);
        sim().settle();
        EXPECT_EQ(view.page().status.title, title);
        EXPECT_EQ(view.page().status.level, Level::working);
    }
}

TEST_F(ConnectionSetupViewTest, InitialSetupShowsSetupAndReportsEverySnapshot) {
    bench.run();
    autopilot().snapshot = snapshotWith(Issue::pluginMissing);
    ConnectionSetupView view(true, autopilot());
    // Creating the view must not report anything yet; the snapshot reaches analytics when the view
    // is shown.
    EXPECT_NE(analytics().snapshot(), snapshotWith(Issue::pluginMissing));
    view.show();
    EXPECT_EQ(setupViews(view), 1);
    EXPECT_EQ(analytics().snapshot(), snapshotWith(Issue::pluginMissing));
    EXPECT_EQ(analytics().lastStep(), AnalyticsStep::pluginMissing);
    // No settle() follows these writes, so each snapshot has to be reported as it is set. The
    // empty one is passed over, which leaves ready as the last snapshot and the last step.
    autopilot().snapshot = testing::readySnapshot();
    autopilot().snapshot = std::nullopt;
    EXPECT_EQ(analytics().snapshot(), testing::readySnapshot());
    EXPECT_EQ(analytics().lastStep(), AnalyticsStep::ready);
}

TEST_F(ConnectionSetupViewTest, OpeningLightroomNeedsItInstalledAndIsReported) {
    bench.run();
    using Milestone = testing::AnalyticsBench::Milestone;
    // With no Lightroom installed the call must neither start anything nor queue the event.
    ConnectionSetupView::openLightroom();
    EXPECT_TRUE(bench.queued({AnalyticsName::lightroomRequested}).empty());
    EXPECT_FALSE(sim().lightroom().isRunning());
    sim().lightroom().install();
    ConnectionSetupView::openLightroom();
    // The list holds a single entry although openLightroom() was called twice, so only the call
    // that found an installed Lightroom was reported.
    EXPECT_EQ(bench.queued({AnalyticsName::lightroomRequested}),
              (std::vector<Milestone>{{AnalyticsName::lightroomRequested, AnalyticsAction::none, AnalyticsOutcome::none}}));
    EXPECT_TRUE(sim().lightroom().isRunning());
}

}  // namespace
}  // namespace kestrune
