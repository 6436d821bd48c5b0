/*
 * Runs the widget's show-or-hide decision against a simulated Lightroom, window server, clock and
 * defaults store, and checks the panel that results. An update starts a catalog read for the
 * Lightroom process, the answer arrives while the simulation settles, and a later update combines
 * it with the stored switch, the front application and the window list. Most checks therefore
 * change one condition and then either call the update themselves or advance the clock so that the
 * visibility timer does. Where single reads are counted or held in flight, the timer is cancelled
 * first, so that only the test's own updates can start one.
 */
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Kestrune/App/LaunchedShellTest.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Widget/RecordedEditsController.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Platform/Files.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using ::testing::HasSubstr;

// Lightroom in front with its catalog window on the default display.
class WidgetVisibilityTest : public testing::LaunchedShellTest {
protected:
    // Settling lets the launch and a first catalog read finish, but leaves the panel hidden. A
    // test that needs a visible widget must call settled() first.
    WidgetVisibilityTest() {
        sim().lightroom().install();
        sim().lightroom().start();
        sim().settle();
    }
    Panel& panel() { return *delegate->widgetPanel().panel(); }
    WidgetVisibilityRule& rule() { return delegate->visibilityRule(); }
    // Two updates with the catalog read between them: what the widget shows once a read answered.
    bool settled() {
        delegate->updateVisibility();
        sim().settle();
        delegate->updateVisibility();
        return panel().isVisible();
    }
    // Moves the existing main window instead of opening another, so the new frame alone decides as
    // long as the test has opened no further large window.
    void makeOnlyWindow(const Rect& frame) {
        sim().lightroom().setMainWindowFrame(frame);
        sim().settle();
    }
    std::string trace() {
        // A failed read becomes an empty text, so a missing trace shows up as a failed match and
        // not as access to an empty optional.
        return Files::readRegularFile(WidgetVisibilityRule::traceFile(), 1 << 20).value_or("");
    }
};

TEST_F(WidgetVisibilityTest, TheWidgetShowsOnceACatalogReadFoundTheCatalogWindowOpen) {
    EXPECT_FALSE(panel().isVisible()) << "the first read decides only from a later update";
    EXPECT_TRUE(settled());
    EXPECT_EQ(rule().catalogReadPID(), sim().lightroom().pid());
    // The visibility timer keeps it so; Finder in front hides it, Lightroom back shows it at once.
    sim().advance(1);
    EXPECT_TRUE(panel().isVisible());
    // The clock is not advanced between this activation and the check, so the hiding has to come
    // from the activation itself and not from the timer's next tick.
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    sim().settle();
    EXPECT_FALSE(panel().isVisible());
    sim().lightroom().bringForward();
    sim().settle();
    EXPECT_TRUE(panel().isVisible());
}

// Each timer tick reads the switch as it is then, also when nothing else told the rule of the
// change; the front application's identity is asked of each application that comes to the front.
TEST_F(WidgetVisibilityTest, TheNextTickFollowsTheStoredSwitchAndTheFrontApplication) {
    ASSERT_TRUE(settled());
    auto& session = sim().session();
    const auto lightroomApp = session.findRunning(LightroomClassic::kBundleIdentifier);
    const auto editor = session.launchApplication(std::string("com.example.editor"), "Editor", false);
    // With no bundle identifier there is nothing to compare with Lightroom's, and that must count
    // as another application.
    const auto unnamed = session.launchApplication(std::nullopt, "Helper", false);
    struct Row {
        const char* change;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    // The rows share one session, so each undo has to bring back a visible widget before the next
    // row starts. The second row stores the text YES, which counts as hidden, and undoes it by
    // removing the key, which also shows that an absent switch means not hidden.
    const std::vector<Row> rows = {
        {"hidden stored", [&] { defaults().set("widgetHidden", PlistValue(true)); },
         [&] { defaults().set("widgetHidden", PlistValue(false)); }},
        {"hidden stored as a text", [&] { defaults().set("widgetHidden", PlistValue("YES")); },
         [&] { defaults().remove("widgetHidden"); }},
        {"another application in front", [&] { session.activateApplication(editor); },
         [&] { session.activateApplication(lightroomApp); }},
        {"an application without identifier in front", [&] { session.activateApplication(unnamed); },
         [&] { session.activateApplication(lightroomApp); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        row.apply();
        // A quarter of a second is one timer period. The rows that write defaults call no update,
        // so this tick alone has to notice them.
        sim().advance(0.25);
        EXPECT_FALSE(panel().isVisible()) << "the tick after the change";
        row.undo();
        sim().advance(0.25);
        EXPECT_TRUE(panel().isVisible()) << "the tick after the change was undone";
    }
}

TEST_F(WidgetVisibilityTest, OnlyLargeWindowsOverlappingAScreenEnoughCount) {
    struct Case {
        Rect frame;
        bool shown;
    };
    // The display is 1512 × 982; an overlap must exceed 200 × 150, a window 400 × 300.
    const Case cases[] = {
        {Rect(0, 38, 1440, 900), true},    {Rect(0, 38, 400, 900), false},   {Rect(0, 38, 900, 300), false},
        {Rect(0, 38, 401, 301), true},     {Rect(1312, 38, 900, 900), false}, {Rect(1311, 38, 900, 900), true},
        {Rect(-700, 831, 900, 900), false}, {Rect(-699, 831, 900, 900), true}, {Rect(3000, 38, 900, 900), false},
    };
    // All limits are exclusive. A left edge at 1312 leaves 1512 - 1312 = 200 of overlap, which is
    // not enough, while 1311 leaves 201. At (-700, 831) the overlap is 200 wide and 982 - 831 =
    // 151 high, so the width alone fails it; at -699 it is 201 × 151 and passes. In the same way a
    // 401 × 301 window counts, but one 400 wide or 300 high does not.
    for (const auto& c : cases) {
        makeOnlyWindow(c.frame);
        EXPECT_EQ(settled(), c.shown) << c.frame.minX() << "," << c.frame.minY() << " " << c.frame.width() << "x"
                                      << c.frame.height();
    }
}

TEST_F(WidgetVisibilityTest, AnotherLightroomWindowOnScreenDoesNotShowItWhileTheCatalogIsMinimised) {
    ASSERT_TRUE(settled());
    // At 1000 × 700 this window passes the size and overlap limits, so the window list alone would
    // keep the widget up. Only the catalog reading can hide it.
    sim().lightroom().openWindow(Rect(100, 100, 1000, 700), "Secondary Display");
    sim().lightroom().setCatalogWindowMinimized(true);
    // Half a second covers two ticks: one to start a read that finds the window minimised, and one
    // to act on its answer.
    sim().advance(0.5);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(rule().catalogReady());
    sim().lightroom().setCatalogWindowMinimized(false);
    sim().advance(0.6);
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(WidgetVisibilityTest, ARestartedLightroomStaysHiddenUntilItsOwnCatalogWindowIsFound) {
    ASSERT_TRUE(settled());
    // A restart gives Lightroom a new process id, and the rule ties its reading to that id. The
    // old id is kept here to prove that the rule moved on.
    int first = sim().lightroom().pid();
    sim().lightroom().setResponding(false);  // the new process does not answer Accessibility
    sim().lightroom().restart();
    sim().settle();
    EXPECT_NE(rule().catalogReadPID(), first);
    // Several ticks pass with unanswered reads. The ready state found for the first process must
    // not carry over to the second one, although an unknown answer from the same process would
    // keep it.
    sim().advance(1);
    EXPECT_FALSE(panel().isVisible());
    sim().lightroom().setResponding(true);
    // This is a third process, now one that answers, so its own read can bring the widget back.
    sim().lightroom().restart();
    sim().advance(1);
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(WidgetVisibilityTest, AReadForAnEarlierProcessIsDropped) {
    // With the timer running, its ticks would start reads of their own and the order set up below
    // would be lost.
    delegate->visibilityTimer()->cancel();
    // More than the 0.25 s between reads has to pass, otherwise the next update would not start
    // one.
    sim().clock().advanceBy(0.3);
    delegate->updateVisibility();  // a read for the first process is in flight
    EXPECT_TRUE(rule().catalogReadPending());
    sim().lightroom().setResponding(false);
    // Nothing settles between the quit and the new start, which is what keeps the first process's
    // read unanswered.
    sim().lightroom().quit();
    sim().lightroom().start();  // posts no update: the queued read is still unanswered
    delegate->updateVisibility();
    EXPECT_EQ(rule().catalogReadPID(), sim().lightroom().pid());
    sim().settle();  // both reads answer; only the new process's (unknown) counts
    EXPECT_FALSE(rule().catalogReady());
    // An answer reaches the panel only through an update, so this one is needed to show that the
    // dropped reading has no late effect.
    delegate->updateVisibility();
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(WidgetVisibilityTest, ReadsAreOneAtATimeAndAQuarterSecondApart) {
    delegate->visibilityTimer()->cancel();
    sim().clock().advanceBy(0.3);
    // Reads made during start-up are already counted, so the checks compare with this number and
    // not with zero.
    int before = rule().catalogReadsStarted();
    // Nothing settles inside the loop, so the first read stays unanswered and the other four
    // updates have to leave it alone.
    for (int i = 0; i < 5; ++i) delegate->updateVisibility();
    EXPECT_EQ(rule().catalogReadsStarted(), before + 1) << "one in flight";
    sim().settle();
    delegate->updateVisibility();
    EXPECT_EQ(rule().catalogReadsStarted(), before + 1) << "less than 0.25 s since the last start";
    // Exactly 0.25 s after the last start is enough: the interval includes its end.
    sim().clock().advanceBy(0.25);
    delegate->updateVisibility();
    EXPECT_EQ(rule().catalogReadsStarted(), before + 2);
}

// The update runs four times a second: a window list that did not change since the last one is
// not looked through again, and the first change is followed at the next update.
TEST_F(WidgetVisibilityTest, AnUnchangedWindowListIsLookedThroughOnce) {
    ASSERT_TRUE(settled());
    // The scans so far are the base for the counts below. The two seconds that follow bring about
    // eight ticks, and none of them may add to it.
    const int scans = rule().windowListScans();
    sim().advance(2);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(rule().windowListScans(), scans) << "the same list, the same process, the same displays";

    makeOnlyWindow(Rect(0, 38, 400, 900));
    sim().advance(WidgetVisibilityRule::kCatalogReadInterval);
    EXPECT_FALSE(panel().isVisible()) << "too narrow now";
    // One change of the frame costs one scan, however many updates follow it. A window 400 wide
    // fails because the width has to exceed 400.
    EXPECT_EQ(rule().windowListScans(), scans + 1);
    makeOnlyWindow(Rect(0, 38, 1440, 900));
    sim().advance(WidgetVisibilityRule::kCatalogReadInterval);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(rule().windowListScans(), scans + 2);
}

// The catalog read runs four times a second; the catalog window's title is checked the first
// time it is seen, and a new title (another catalog opened) is checked again.
TEST_F(WidgetVisibilityTest, ACatalogTitleIsCheckedOnceWhileItStays) {
    // A name other than the default is needed, since the default title may have been checked
    // during start-up and would then add nothing to the count.
    sim().lightroom().setCatalogName("Visibility Titles Catalog");
    sim().settle();
    const int pid = sim().lightroom().pid();
    // The counter belongs to the class and not to one rule object, so only differences from this
    // value mean anything.
    const int before = WidgetVisibilityRule::catalogTitleChecks();
    // The answer has three states: true for an open catalog window, false for none, and no value
    // when Lightroom could not be asked.
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(pid), std::optional<bool>(true));
    const int checked = WidgetVisibilityRule::catalogTitleChecks();
    EXPECT_GT(checked, before);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(pid), std::optional<bool>(true));
    EXPECT_EQ(WidgetVisibilityRule::catalogTitleChecks(), checked);

    sim().lightroom().setCatalogName("Another Titles Catalog");
    sim().settle();
    // The new title is checked afresh and still accepted, so renaming the catalog does not make
    // the widget vanish.
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(pid), std::optional<bool>(true));
    EXPECT_GT(WidgetVisibilityRule::catalogTitleChecks(), checked);
    sim().lightroom().setCatalogWindowMinimized(true);
    sim().settle();
    // Lightroom did answer here, so a minimised catalog is a definite false and not an unknown.
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(pid), std::optional<bool>(false));
}

TEST_F(WidgetVisibilityTest, AnUnknownAnswerKeepsTheLastReading) {
    ASSERT_TRUE(settled());
    // The process stays the same, so the true reading from before survives two seconds of
    // unanswered reads. Only a definite false or a new process ends it.
    sim().lightroom().setResponding(false);
    sim().advance(2);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(sim().lightroom().pid()), std::nullopt);
    // The test started no process with this id, and asking about one gives unknown, not false.
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(424242), std::nullopt);
    sim().lightroom().setResponding(true);
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(sim().lightroom().pid()), true);
    // Each message may take 0.2 s: a slower Lightroom counts as unknown.
    sim().lightroom().setLatency(0.25);
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(sim().lightroom().pid()), std::nullopt);
    // 0.15 s is under the limit that each message has to itself, so the answer is known again.
    sim().lightroom().setLatency(0.15);
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(sim().lightroom().pid()), true);
    sim().lightroom().setCatalogWindowMinimized(true);
    EXPECT_EQ(WidgetVisibilityRule::readCatalogReadiness(sim().lightroom().pid()), false);
}

TEST_F(WidgetVisibilityTest, OwnWindowsInFrontFollowLightroomOnlyForTheWorkflow) {
    ASSERT_TRUE(settled());
    auto& settings = delegate->settingsController();
    // The settings window opened from Lightroom keeps the workflow: the widget stays.
    settings.show();
    sim().advance(0.5);
    EXPECT_TRUE(settings.keepsLightroomWorkflowVisible());
    EXPECT_TRUE(panel().isVisible());
    // Miniaturising ends the workflow's hold and hands activation back: Lightroom in front keeps
    // the widget for its own sake.
    settings.window()->setMiniaturized(true);
    sim().advance(0.5);
    EXPECT_FALSE(settings.keepsLightroomWorkflowVisible());
    EXPECT_EQ(platform().workspace.frontmostApplication()->bundleIdentifier(), "com.adobe.LightroomClassicCC7");
    EXPECT_TRUE(panel().isVisible());
    // Our own window in front without the workflow (it would hand back to another application):
    // the widget goes.
    settings.window()->setMiniaturized(false);
    sim().session().activateApplication(
        std::static_pointer_cast<SimulatedApplication>(platform().workspace.currentApplication()));
    // What the settings window would hand activation back to decides the matter. With Finder
    // there, the window no longer counts as part of work in Lightroom.
    settings.returnApplication = sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier);
    sim().advance(0.5);
    EXPECT_FALSE(panel().isVisible());
    // The clear confirmation and a cursor hold count as working in Lightroom too.
    delegate->tracked().isPresentingClearConfirmation = true;
    sim().advance(0.5);
    EXPECT_TRUE(panel().isVisible());
    delegate->tracked().isPresentingClearConfirmation = false;
    // No time passes between dropping the confirmation flag and starting the hold, so the panel is
    // still up from before. The ticks that follow would hide it if the hold did not count.
    ASSERT_TRUE(ForegroundCursorHold::shared().begin(Point{700, 500}, sim().lightroom().application()));
    sim().advance(0.5);
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(WidgetVisibilityTest, NothingChangesWhileMenusTrackTheHandleDragsOrTheButtonIsHeldOnTheWidget) {
    ASSERT_TRUE(settled());
    // The fade: faded by a press held in Lightroom whose release went missing.
    auto& fade = WidgetEditingFadeController::shared();
    defaults().set("widgetEditingFadeEnabled", true);
    sim().settle();
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDown, Point{200, 400}));
    sim().advance(2.1);
    ASSERT_TRUE(fade.faded.get());
    // The button state changes without a release event, so the fade can learn of it only by
    // looking at the state again during a visibility pass.
    sim().windowServer().setPressedMouseButtons(0);

    auto finder = sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier);
    auto menu = std::make_shared<Menu>();
    sim().menus().open(menu);
    sim().advance(0.3);
    EXPECT_FALSE(fade.faded.get()) << "the pass refreshes the fade even while a menu tracks";
    // Finder in front would normally hide the widget at once. While the menu is open the decision
    // is put off, and it is made up for when the menu closes.
    sim().session().activateApplication(finder);
    sim().advance(0.5);
    EXPECT_TRUE(panel().isVisible());
    sim().menus().close(*menu);
    sim().settle();
    EXPECT_FALSE(panel().isVisible()) << "the end of the last menu runs one update";

    sim().lightroom().bringForward();
    sim().settle();
    ASSERT_TRUE(panel().isVisible());
    // This flag is set on the class and not on one widget, so it stays in force until it is
    // cleared and has to be cleared before the next step.
    WidgetDragSession::setActive(true);
    sim().session().activateApplication(finder);
    sim().advance(0.5);
    EXPECT_TRUE(panel().isVisible());
    WidgetDragSession::setActive(false);
    sim().advance(0.3);
    EXPECT_FALSE(panel().isVisible());

    sim().lightroom().bringForward();
    sim().settle();
    Rect frame = panel().frame();
    sim().panels().mouseDown(Point{frame.midX(), frame.midY()});
    // Lightroom stays in front, so the minimised catalog is the one reason to hide, and the press
    // on the widget is what holds it back.
    sim().lightroom().setCatalogWindowMinimized(true);
    sim().advance(0.5);
    EXPECT_TRUE(panel().isVisible()) << "held on the widget";
    // The button is still down but the pointer is now 50 points past the right edge. A press holds
    // the decision only while the pointer is over the widget.
    sim().panels().mouseMoved(Point{frame.maxX() + 50, frame.midY()});
    sim().advance(0.5);
    EXPECT_FALSE(panel().isVisible()) << "held elsewhere";
    sim().panels().mouseUp();
}

TEST_F(WidgetVisibilityTest, TheRecordedEditsListTravelsWithTheWidget) {
    ASSERT_TRUE(settled());
    auto& tracked = delegate->tracked();
    tracked.showRecordedEdits();
    // The controller is used without a check, so showRecordedEdits() has to come first. The
    // reference is kept to look at the same panel through every hide and show.
    auto& list = *tracked.recordedController->panel;
    EXPECT_TRUE(list.isVisible());
    defaults().set("widgetHidden", true);
    delegate->updateVisibility();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(list.isVisible());
    defaults().set("widgetHidden", false);
    delegate->updateVisibility();
    EXPECT_TRUE(list.isVisible()) << "still wanted";
    // Closed by the user: no longer wanted, so it stays away with the widget shown.
    tracked.recordedController->window()->close();
    // Being wanted is kept apart from being visible. Hiding the widget leaves the request set, so
    // the list returns with it; closing the list clears the request, so the same hide and show no
    // longer brings it back.
    EXPECT_FALSE(tracked.recordedListVisibility.requested);
    defaults().set("widgetHidden", true);
    delegate->updateVisibility();
    defaults().set("widgetHidden", false);
    delegate->updateVisibility();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(list.isVisible());
}

TEST_F(WidgetVisibilityTest, OddWindowListsAndScreensQualifyNothingAndCrashNothing) {
    ASSERT_TRUE(settled());
    auto& windowServer = sim().windowServer();
    int pid = sim().lightroom().pid();
    auto odd = [&](PlistValue::Dictionary entry) { windowServer.addRawEntry(PlistValue(std::move(entry))); };
    // These bounds would qualify by themselves, so an entry that uses them is turned down for its
    // one flaw: a missing layer, a layer given as text or an owner given as text.
    auto bounds = windowBoundsDictionary(Rect(0, 38, 1440, 900));
    odd({{WindowListKey::ownerPID, std::int64_t{pid}}, {WindowListKey::bounds, bounds}});  // no layer
    odd({{WindowListKey::ownerPID, std::int64_t{pid}}, {WindowListKey::layer, "0"}, {WindowListKey::bounds, bounds}});
    odd({{WindowListKey::ownerPID, std::int64_t{pid}}, {WindowListKey::layer, std::int64_t{0}}, {WindowListKey::bounds, "wide"}});
    // The height is missing, so no rectangle can be made from these bounds.
    odd({{WindowListKey::ownerPID, std::int64_t{pid}}, {WindowListKey::layer, std::int64_t{0}},
         {WindowListKey::bounds, PlistValue::Dictionary{{"X", 0}, {"Y", 0}, {"Width", 1440}}}});
    odd({{WindowListKey::ownerPID, "pid"}, {WindowListKey::layer, std::int64_t{0}}, {WindowListKey::bounds, bounds}});
    windowServer.addRawEntry(PlistValue("not a dictionary"));
    sim().lightroom().setCatalogWindowMinimized(true);  // the real window leaves the list
    sim().advance(0.5);
    EXPECT_FALSE(panel().isVisible());

    // The odd entries are still in the list, and the real window has to be found among them.
    sim().lightroom().setCatalogWindowMinimized(false);
    sim().advance(0.5);
    ASSERT_TRUE(panel().isVisible());
    // A window list that cannot be had hides the widget, unlike an unanswered catalog read, which
    // keeps the last reading.
    windowServer.setWindowListAvailable(false);
    sim().advance(0.3);
    EXPECT_FALSE(panel().isVisible());
    windowServer.setWindowListAvailable(true);

    // A screen without a display number is skipped; with none left, nothing is on screen.
    windowServer.setScreens({{Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 945), std::nullopt, Rect(0, 0, 1512, 982)}});
    sim().advance(0.3);
    EXPECT_FALSE(panel().isVisible());
    // The window at x 0 to 1440 lies outside the second screen's frame, which starts at 1512, but
    // inside its last rectangle. The overlap is therefore measured against that rectangle, and the
    // first screen still counts for nothing.
    windowServer.setScreens({{Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 945), std::nullopt, Rect(0, 0, 1512, 982)},
                             {Rect(1512, 0, 1920, 1080), Rect(1512, 0, 1920, 1055), 7, Rect(0, 0, 1512, 982)}});
    sim().advance(0.3);
    EXPECT_TRUE(panel().isVisible()) << "the numbered screen's bounds hold the window";
}

TEST_F(WidgetVisibilityTest, TheTraceWritesChangedDecisionsToAnOwnerOnlyFile) {
    auto path = WidgetVisibilityRule::traceFile();
    EXPECT_EQ(path.parent_path(), sim().home().temporary) << "/tmp stays inside the sandbox";
    // The result is not needed: the call makes decisions that would be written if tracing were on.
    settled();
    EXPECT_FALSE(std::filesystem::exists(path)) << "off by default";
    defaults().set("diagnoseWidgetVisibility", true);
    sim().advance(1);
    std::string text = trace();
    // Two windows are listed, but the 300 wide one is under the size limit, so onscreen=true rests
    // on the 1440 wide one.
    EXPECT_THAT(text, HasSubstr(" front=com.adobe.LightroomClassicCC7 eligible=true onscreen=true catalog=true widget=true "
                                "windows=layer=0 bounds={\n    Height = 900;\n    Width = 300;\n    X = 1140;\n    Y = 38;\n};"
                                "layer=0 bounds={\n    Height = 900;\n    Width = 1440;\n    X = 0;\n    Y = 38;\n}\n"));
    // Each listed window brings one opening brace, so two braces mean a single line after a second
    // of ticks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), 2) << "an unchanged decision writes no line";
    EXPECT_EQ(text.rfind("2027-", 0), 0u) << text;  // the virtual clock's date, UTC
    EXPECT_EQ(Files::permissions(path), 0600u);

    defaults().set("widgetHidden", true);
    sim().advance(0.3);
    // Lightroom's windows have not changed, yet the line gives no windows and a false catalog:
    // once the switch makes the widget ineligible, the rest is not reported.
    EXPECT_THAT(trace(), HasSubstr(" front=com.adobe.LightroomClassicCC7 eligible=false onscreen=false catalog=false "
                                   "widget=false windows=\n"));

    Files::writeAtomically(path, std::string(200001, 'x'), 0600);
    // Only a changed decision is written, so the switch has to flip to make the rule touch the
    // oversized file.
    defaults().set("widgetHidden", false);
    sim().advance(0.6);
    text = trace();
    // A trace line itself holds no small x, as its bounds use a capital X, so a single match would
    // mean that old text survived.
    EXPECT_EQ(text.find('x'), std::string::npos) << "started afresh";
    EXPECT_THAT(text, HasSubstr("widget=true"));

    // A file that is not UTF-8 counts as empty.
    Files::writeAtomically(path, "kept?\n\xff\xfe\n", 0600);
    defaults().set("widgetHidden", true);
    sim().advance(0.3);
    text = trace();
    EXPECT_EQ(text.find("kept?"), std::string::npos) << "started afresh";
    // Counting newlines works only because a hidden decision lists no windows; printed bounds
    // would add newlines of their own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_THAT(text, HasSubstr("widget=false"));
    defaults().set("widgetHidden", false);
    // The decision returns to shown here, so that hiding further down is a change again and causes
    // a write.
    sim().advance(0.6);

    // A link in its place is never followed.
    auto target = sim().root() / "victim";
    Files::writeAtomically(target, "keep", 0644);
    // Creating the link fails if something already exists at the path, so the trace file has to go
    // first.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
    defaults().set("widgetHidden", true);
    sim().advance(0.3);
    EXPECT_EQ(Files::readRegularFile(target, 100), "keep");
    // The link is still a link and its target is unchanged, so the trace neither wrote through it
    // nor replaced it.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

}  // namespace
}  // namespace kestrune
