/*
 * Drives the settings window controller inside a simulated session: the window's life, the return
 * of the focus to Lightroom, the rule for the topmost window, and the trace file. show() notes
 * Lightroom as the return target if the window was opened from there, and closing, miniaturising
 * or hiding the window starts a hand-back. The hand-back finishes later, so tests advance the
 * simulated time before asking who is in front. Much of the evidence is the trace, which the
 * helpers at the top cut into messages; the last line written tells how far a hand-back got.
 */
#include "Kestrune/Settings/KestruneSettingsController.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Foundation/SettingsWindowState.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Platform/Files.hpp"
#include "Platform/SessionScreen.hpp"
#include "Support/PlatformTest.hpp"

#include <gmock/gmock.h>

#include <QTest>
#include <QWidget>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kLightroomBundle = "com.adobe.LightroomClassicCC7";

// The messages of the trace (what follows the date, the active and the front fields).
std::vector<std::string> traceMessages() {
    std::ifstream file(KestruneSettingsController::traceFile());
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(file, line)) {
        // "<date> <time> <zone> active=… front=… message"
        std::istringstream fields(line);
        std::string date, time, zone, active, front;
        // Extraction stops at blanks, so this relies on none of the five leading fields containing
        // one.
        fields >> date >> time >> zone >> active >> front;
        std::string rest;
        std::getline(fields, rest);
        // getline leaves the blank after the front field, so " handoff result" becomes "handoff
        // result". The test for an empty rest is needed because substr(1) throws on an empty
        // string.
        messages.push_back(rest.empty() ? rest : rest.substr(1));
    }
    return messages;
}

// Reduces the trace to the steps of a hand-back, in file order. No two of the prefixes can match
// the same message, so a line is taken at most once.
std::vector<std::string> handBackLines() {
    std::vector<std::string> lines;
    for (const auto& message : traceMessages()) {
        for (const char* start : {"restore ", "handoff", "cooperative", "legacy"}) {
            // rfind with position 0 can match only at the very start, which makes it a prefix
            // test.
            if (message.rfind(start, 0) == 0) lines.push_back(message);
        }
    }
    return lines;
}

class SettingsControllerTest : public testing::PlatformTest {
protected:
    // A light window: the tests here are about the window and the focus, not the pages.
    std::unique_ptr<KestruneSettingsController> makeController() {
        // Both factories return a new empty widget per call, so the controller can be built
        // without any real pages.
        return std::make_unique<KestruneSettingsController>([] { return new QWidget(); }, [] { return new QWidget(); });
    }
    // Launches Lightroom and lets the session settle, so that it is in front when the caller goes
    // on. Without the big window there is a running process that the window list does not show,
    // which is enough where only the activation event matters.
    SimulatedApplicationPtr startLightroom(bool bigWindow = true) {
        auto app = sim().session().launchApplication(std::string(kLightroomBundle), "Lightroom Classic");
        if (bigWindow) {
            SimulatedWindow window;
            window.ownerPID = app->processIdentifier();
            window.ownerName = "Lightroom Classic";
            // Well above the 200 by 150 limit that the window list cases below probe, so this
            // window counts as a real one.
            window.bounds = Rect(0, 25, 1400, 860);
            lightroomWindow_ = sim().windowServer().addWindow(window);
        }
        sim().settle();
        return app;
    }
    SimulatedApplicationPtr finder() { return sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier); }
    bool lightroomActive() {
        // The pointer is tested first because there may be no frontmost application.
        auto front = platform().workspace.frontmostApplication();
        return front && front->bundleIdentifier() == std::string(kLightroomBundle);
    }
    int lightroomWindow_ = 0;
};

TEST_F(SettingsControllerTest, TheWindowIsBuiltOnceCentredAndKeptWhenClosed) {
    auto controller = makeController();
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_FALSE(SettingsWindowState::isVisible());
    int shown = 0;
    // The counter is compared right after show(), with no turn of the event loop between, so the
    // notification has to be delivered while show() is still running.
    auto observer = platform().notifications.addObserver(ShellNotifications::kestruneSettingsShown, nullptr,
                                                         DeliveryQueue::postingThread, [&](const Notification&) { ++shown; });
    controller->show();
    auto* window = controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "Kestrune Settings");
    EXPECT_EQ(window->property("identifier").toString().toStdString(), "KestruneSettingsWindow");
    EXPECT_EQ(window->size(), QSize(700, 486 + 40)) << "the pages and the band of the tab strip";
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(platform().application.isActive());
    EXPECT_TRUE(SettingsWindowState::isVisible());
    EXPECT_EQ(shown, 1);
    const auto screen = platform().windowServer.mainScreen()->visibleFrame;
    EXPECT_NEAR(window->x() + window->width() / 2.0, screen.origin.x + screen.size.width / 2, 1);

    // Closing must only hide the window. The pointer taken above is compared and used again
    // afterwards, so a window deleted on close would leave it dangling.
    window->close();
    EXPECT_FALSE(SettingsWindowState::isVisible());
    controller->show();
    EXPECT_EQ(controller->window(), window) << "the same window comes back";
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(controller->showCount(), 2);

    // The trace says whether the window still answers to this controller.
    EXPECT_THAT(traceMessages(), ::testing::Contains("show after target=nil delegate=true"));
    // Takes the delegate away without telling the controller. The next show() has to report that
    // in the trace and must not quietly attach itself again.
    window->setDelegate({});
    controller->show();
    EXPECT_EQ(traceMessages().back(), "show after target=nil delegate=false");
}

// Where a live session draws the session's screen inside a window of its own, the settings window
// comes up centred where that screen shows (with the widget and the panels placed the same way),
// and the session keeps its frame in the session's own coordinates.
TEST_F(SettingsControllerTest, TheWindowIsCentredWhereTheSessionsScreenShows) {
    const SessionScreen::Mapping mapping{QPointF(40, 70), 0.5};
    // The mapping is global state rather than part of the controller, so it is set before the
    // window is placed and put back to the default at the end of the test.
    SessionScreen::setMapping(mapping);
    auto controller = makeController();
    controller->show();
    auto* window = controller->window();
    ASSERT_NE(window, nullptr);
    const auto screen = platform().windowServer.mainScreen().value();
    const Point middle{screen.visibleFrame.midX(), screen.visibleFrame.midY()};
    const QPointF shown = SessionScreen::globalPoint(middle);
    EXPECT_NEAR(window->x() + window->width() / 2.0, shown.x(), 1);
    EXPECT_NEAR(window->y() + window->height() / 2.0, shown.y(), 1);
    bool listed = false;
    for (const auto& own : platform().windowServer.ownWindows()) {
        if (own.title != "Kestrune Settings") continue;
        listed = true;
        // Own windows are measured downwards from the top of the screen, visibleFrame upwards from
        // the bottom, so the gap between the two upper edges converts one into the other. On a
        // screen 900 high whose visible part is 800 high and ends at 875, top is 25 and the
        // expected middle 25 + 400 = 425.
        const double top = screen.frame.maxY() - screen.visibleFrame.maxY();
        // Within the window system's frame around the window (2 points each side here, twice as
        // much on the session's screen at half the scale).
        EXPECT_NEAR(own.frame.midX(), screen.visibleFrame.midX(), 6);
        EXPECT_NEAR(own.frame.midY(), top + screen.visibleFrame.height() / 2, 6);
        // Only the position is mapped. The size is reported as the window has it, in spite of the
        // scale of 0.5.
        EXPECT_EQ(own.frame.size, (Size{double(window->width()), double(window->height())}));
    }
    EXPECT_TRUE(listed);
    SessionScreen::setMapping({});
}

TEST_F(SettingsControllerTest, OtherWindowsAndHiddenOrMiniaturisedSettingsDoNotCountAsVisible) {
    OwnWindow widget;
    widget.title = "Widget";
    widget.identifier = "KestruneWidget";
    platform().windowServer.addOwnWindow(widget);
    EXPECT_FALSE(SettingsWindowState::isVisible());
    auto controller = makeController();
    controller->show();
    EXPECT_TRUE(SettingsWindowState::isVisible());
    controller->window()->miniaturize();
    EXPECT_FALSE(SettingsWindowState::isVisible());
    controller->show();
    EXPECT_FALSE(controller->window()->isMiniaturized()) << "show de-miniaturises";
    EXPECT_TRUE(SettingsWindowState::isVisible());
    // Ordering out neither closes nor miniaturises the window, so this is a third way for it to
    // stop counting as visible.
    controller->window()->orderOut();
    EXPECT_FALSE(SettingsWindowState::isVisible());
}

// Pairs a system version with the trace line its way of activating another application leaves
// behind: "cooperative" for 14, "legacy" for 13.
struct HandBackCase {
    const char* name;
    int systemVersion;
    const char* accepted;
};

class SettingsHandBackTest : public SettingsControllerTest, public ::testing::WithParamInterface<HandBackCase> {};

TEST_P(SettingsHandBackTest, ClosingAfterOpeningFromLightroomGivesLightroomTheFocusBack) {
    sim().session().setSystemMajorVersion(GetParam().systemVersion);
    auto lightroom = startLightroom();
    auto controller = makeController();
    controller->show();
    sim().settle();
    ASSERT_EQ(controller->returnApplication, lightroom);
    EXPECT_TRUE(controller->keepsLightroomWorkflowVisible());
    controller->window()->close();
    EXPECT_FALSE(controller->keepsLightroomWorkflowVisible()) << "the target was cleared";
    // The focus does not return within close() itself, so the simulated clock has to run before
    // the result is checked.
    sim().advance(0.5);
    EXPECT_TRUE(lightroomActive());
    // ElementsAre asks for exactly these four lines in this order, so a second hand-back or a
    // skipped step fails as well.
    EXPECT_THAT(handBackLines(), ElementsAre(std::string("restore target=") + kLightroomBundle + " terminated=false",
                                             std::string("handoff before target=") + kLightroomBundle,
                                             GetParam().accepted, "handoff result"));
    const auto messages = traceMessages();
    // Lightroom came to the front before the controller existed. This line therefore shows that
    // the controller records the application it finds in front, not just later switches.
    EXPECT_EQ(messages.front(), "external activation=com.adobe.LightroomClassicCC7");
    EXPECT_THAT(messages, ::testing::Contains("windowWillClose"));
}

// The last argument turns the case name into part of the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(SystemVersions, SettingsHandBackTest,
                         ::testing::Values(HandBackCase{"Sonoma", 14, "cooperative accepted=true"},
                                           HandBackCase{"Ventura", 13, "legacy accepted=true"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsControllerTest, ARefusedActivationIsOnlyTraced) {
    startLightroom();
    auto controller = makeController();
    controller->show();
    sim().settle();
    // Set only after the window has come up, so that the refusal hits the hand-back and not the
    // controller's own activation in show().
    sim().session().setRefusesActivation(true);
    controller->window()->close();
    sim().advance(0.5);
    EXPECT_FALSE(lightroomActive());
    EXPECT_THAT(handBackLines(), ::testing::Contains("cooperative accepted=false"));
}

TEST_F(SettingsControllerTest, OpenedFromAnotherApplicationTheWindowListDecidesAtClose) {
    startLightroom();
    sim().session().activateApplication(finder());
    sim().settle();
    auto controller = makeController();
    controller->show();
    EXPECT_EQ(controller->returnApplication, nullptr) << "only Lightroom is remembered";
    EXPECT_FALSE(controller->keepsLightroomWorkflowVisible());
    // Lightroom's big window is the topmost window of another application: it gets the focus.
    controller->window()->close();
    sim().advance(0.5);
    EXPECT_TRUE(lightroomActive());

    // With a Finder window above it, nothing is activated.
    controller->show();
    SimulatedWindow finderWindow;
    finderWindow.ownerPID = finder()->processIdentifier();
    finderWindow.bounds = Rect(100, 100, 800, 500);
    // The window added last lies on top, and 800 by 500 is large enough to count, so Lightroom is
    // no longer the topmost application.
    sim().windowServer().addWindow(finderWindow);
    sim().session().activateApplication(finder());
    // The show() before this one came while Lightroom was in front. Showing again with the Finder
    // in front has to drop that target, otherwise the close would still activate Lightroom.
    controller->show();
    controller->window()->close();
    sim().advance(0.5);
    EXPECT_FALSE(lightroomActive());
    EXPECT_THAT(handBackLines(), ::testing::Contains("restore target=nil terminated=false"));
}

TEST_F(SettingsControllerTest, OpenedWhileFrontmostItTakesTheLastOtherApplication) {
    auto lightroom = startLightroom();
    auto controller = makeController();
    // Puts the test's own application in front, so show() can't take the frontmost application as
    // its target and has to fall back on the last other one. The cast is unchecked and relies on
    // the simulated workspace handing out simulated applications.
    sim().session().activateApplication(std::static_pointer_cast<SimulatedApplication>(platform().workspace.currentApplication()));
    sim().settle();
    ASSERT_EQ(controller->lastExternalApplication(), lightroom);
    controller->show();
    EXPECT_EQ(controller->returnApplication, lightroom);
    // Shown again while in front: the target stays.
    controller->show();
    EXPECT_EQ(controller->returnApplication, lightroom);
}

TEST_F(SettingsControllerTest, TheUsersOwnChoiceAndAQuitLightroomStopTheHandBack) {
    auto lightroom = startLightroom();
    auto controller = makeController();
    controller->show();
    sim().settle();
    controller->window()->close();
    // The user clicks into the Finder before the hand-off runs.
    sim().session().activateApplication(finder());
    sim().advance(0.5);
    EXPECT_FALSE(lightroomActive());
    // Neither an "accepted" nor a "handoff result" line follows: the hand-off noticed that another
    // application had come to the front and stopped before asking for the activation.
    EXPECT_EQ(handBackLines().back(), std::string("handoff before target=") + kLightroomBundle);

    sim().session().activateApplication(lightroom);
    sim().settle();
    controller->show();
    // Lightroom quits while it is still the remembered target. The restore line has to be the last
    // one, which means no hand-off was started for the dead process.
    sim().session().terminateApplication(lightroom);
    controller->window()->close();
    sim().advance(0.5);
    EXPECT_EQ(handBackLines().back(), std::string("restore target=") + kLightroomBundle + " terminated=true");
}

TEST_F(SettingsControllerTest, MiniaturisingHandsBackLikeClosingAndHideDoesWithoutClosing) {
    startLightroom();
    auto controller = makeController();
    controller->show();
    sim().settle();
    controller->window()->miniaturize();
    EXPECT_FALSE(controller->keepsLightroomWorkflowVisible());
    sim().advance(0.5);
    EXPECT_TRUE(lightroomActive());
    EXPECT_THAT(traceMessages(), ::testing::Contains("windowDidMiniaturize"));

    controller->show();
    sim().settle();
    std::vector<std::string> order;
    auto left = platform().notifications.addObserver(ShellNotifications::shortcutsPanelDidClose, nullptr,
                                                     DeliveryQueue::postingThread, [&](const Notification&) {
                                                         // Records the window's state at the moment of the
                                                         // notification. Delivery on the posting thread runs
                                                         // this inside hide(), so "open" proves that the
                                                         // notification is posted before the window is
                                                         // ordered out.
                                                         order.push_back(controller->window()->isVisible() ? "open" : "out");
                                                     });
    controller->hide();
    EXPECT_EQ(order, std::vector<std::string>{"open"}) << "the editor hears of it before the window goes";
    EXPECT_FALSE(controller->window()->isVisible());
    sim().advance(0.5);
    EXPECT_TRUE(lightroomActive());
    // The trace covers the whole test, so this also shows that miniaturising did not pass through
    // the close path.
    EXPECT_THAT(traceMessages(), ::testing::Not(::testing::Contains("windowWillClose")))
        << "ordering out is no close";
}

TEST_F(SettingsControllerTest, TheCloseShortcutTakesTheCloseButtonsPath) {
    startLightroom();
    auto controller = makeController();
    controller->show();
    sim().settle();
    QTest::keySequence(controller->window(), QKeySequence::Close);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_THAT(traceMessages(), ::testing::Contains("windowWillClose"));
    sim().advance(0.5);
    EXPECT_TRUE(lightroomActive());
}

TEST_F(SettingsControllerTest, AShowDuringTheBuildRunsAgainOnTheNextTurn) {
    // The factory needs the controller before it exists, so it captures this pointer by reference.
    // It has to be set before the first show(), which is what runs the factory.
    KestruneSettingsController* self = nullptr;
    KestruneSettingsController controller(
        [&self] {
            // Calls show() while the window is still being built. If that call went straight on,
            // it would find no window, run the factory again and recurse without end.
            self->show();
            return new QWidget();
        },
        [] { return new QWidget(); });
    self = &controller;
    controller.show();
    // The nested call has not counted yet: it is put off to the next turn, where it raises the
    // count to 2.
    EXPECT_EQ(controller.showCount(), 1);
    sim().settle();
    EXPECT_EQ(controller.showCount(), 2);
}

struct WindowListCase {
    const char* name;
    std::vector<PlistValue> entries;  // in front of Lightroom's big window
    bool lightroomOnTop;
};

// Builds one raw window list entry. An empty optional leaves its key out altogether, which is how
// the cases for a missing owner, layer or bounds are made.
PlistValue windowEntry(std::optional<int> pid, std::optional<int> layer, std::optional<Rect> bounds) {
    PlistValue::Dictionary window;
    if (pid) window[WindowListKey::ownerPID] = *pid;
    if (layer) window[WindowListKey::layer] = *layer;
    if (bounds) window[WindowListKey::bounds] = windowBoundsDictionary(*bounds);
    return PlistValue(window);
}

// Runs lightroomOnTop() against a window list with one odd entry ahead of Lightroom's own window.
// An entry blocks Lightroom only if it belongs to another application, lies on layer 0 and is more
// than 200 wide and more than 150 high. Entries with missing or wrongly typed values are passed
// over and do not end the search.
TEST_F(SettingsControllerTest, LightroomCountsAsOnTopOnlyWithTheTopmostSizeableWindow) {
    auto lightroom = startLightroom();
    const int other = finder()->processIdentifier();
    const int own = platform().workspace.currentApplication()->processIdentifier();
    const Rect big(0, 0, 900, 600);
    // The two size cases each fail on one side only: 200 by 600 is tall enough but not wide
    // enough, 900 by 150 the reverse. The owner given as the text "12" must not be converted to a
    // number.
    const std::vector<WindowListCase> cases = {
        {"only Lightroom", {}, true},
        {"another application's window above", {windowEntry(other, 0, big)}, false},
        {"our own window above is skipped", {windowEntry(own, 0, big)}, true},
        {"exactly 200 wide is no window", {windowEntry(other, 0, Rect(0, 0, 200, 600))}, true},
        {"exactly 150 high is no window", {windowEntry(other, 0, Rect(0, 0, 900, 150))}, true},
        {"another layer is skipped", {windowEntry(other, 3, big)}, true},
        {"no owner", {windowEntry(std::nullopt, 0, big)}, true},
        {"no layer", {windowEntry(other, std::nullopt, big)}, true},
        {"no bounds", {windowEntry(other, 0, std::nullopt)}, true},
        {"a text for the owner", {PlistValue(PlistValue::Dictionary{{WindowListKey::ownerPID, "12"},
                                                                    {WindowListKey::layer, 0},
                                                                    {WindowListKey::bounds, windowBoundsDictionary(big)}})},
         true},
        {"not a dictionary", {PlistValue("window")}, true},
    };
    for (const auto& c : cases) {
        // Entries pile up in the simulated window server, so without this a blocking window from
        // an earlier case would decide the later ones.
        sim().windowServer().clearRawEntries();
        for (const auto& raw : c.entries) sim().windowServer().addRawEntry(raw);
        EXPECT_EQ(KestruneSettingsController::lightroomOnTop() == lightroom, c.lightroomOnTop) << c.name;
    }
    sim().windowServer().clearRawEntries();
    // A list that can't be had is different from an empty one, and it has to give no application
    // even though Lightroom is still running with its window.
    sim().windowServer().setWindowListAvailable(false);
    EXPECT_EQ(KestruneSettingsController::lightroomOnTop(), nullptr) << "no window list";
    sim().windowServer().setWindowListAvailable(true);
    sim().session().terminateApplication(lightroom);
    EXPECT_EQ(KestruneSettingsController::lightroomOnTop(), nullptr) << "no Lightroom running";
}

class SettingsTraceTest : public SettingsControllerTest {
protected:
    // Reads up to 1 << 20 = 1048576 bytes, far more than the trace may hold. A missing or
    // unreadable file comes back as an empty string.
    std::string trace() { return Files::readRegularFile(KestruneSettingsController::traceFile(), 1 << 20).value_or(""); }
    void plant(const std::string& bytes) {
        // ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a
        // failed write ends plant() but not the test that called it.
        ASSERT_TRUE(Files::writeAtomically(KestruneSettingsController::traceFile(), bytes, 0600));
    }
};

TEST_F(SettingsTraceTest, TheTraceIsOwnerOnlyAndStartsAfreshPastItsLimit) {
    auto controller = makeController();
    controller->show();
    struct stat info {};
    // lstat looks at the entry itself and does not follow a link, so the mode checked is that of
    // the trace file.
    ASSERT_EQ(::lstat(KestruneSettingsController::traceFile().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, here read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Cuts out the first line with its newline, which the pattern below requires. With no newline
    // in the file, npos + 1 wraps to 0 and the empty string fails the match.
    const std::string line = trace().substr(0, trace().find('\n') + 1);
    EXPECT_THAT(line, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \\+0000 active=(true|false) front=[^ ]+ .*\n"));

    // Exactly at the limit it grows by the next line; one byte more and it starts afresh with it.
    // (One event, one line: another application comes to the front.)
    const std::string full(64000, 'x');
    // At 64000 bytes the limit is reached but not passed, so the old text must survive with the
    // new line behind it. At 64001 the next event replaces it all, which leaves a file of under
    // 200 bytes.
    plant(full);
    sim().session().activateApplication(finder());
    sim().settle();
    EXPECT_TRUE(trace().compare(0, full.size(), full) == 0);
    EXPECT_GT(trace().size(), 64000u);
    EXPECT_NE(trace().find("external activation=com.apple.finder\n"), std::string::npos);
    plant(full + "x");
    startLightroom(false);
    sim().settle();
    EXPECT_EQ(trace().find("xxxx"), std::string::npos);
    EXPECT_LT(trace().size(), 200u);
    // Text that is not UTF-8 counts as unreadable: the file starts afresh.
    plant("caf\xC3(\n");
    controller->show();
    EXPECT_EQ(trace().find("caf"), std::string::npos);
}

TEST_F(SettingsTraceTest, ALinkOrAFolderInItsPlaceIsLeftAloneAndNothingBreaks) {
    const auto elsewhere = sim().root() / "elsewhere.txt";
    ASSERT_TRUE(Files::writeAtomically(elsewhere, "keep\n", 0644));
    // The link is in place before the controller exists, so even its first trace line meets it.
    // Following the link would add text to the other file, which the check below compares in full.
    std::filesystem::create_symlink(elsewhere, KestruneSettingsController::traceFile());
    auto controller = makeController();
    controller->show();
    EXPECT_EQ(Files::readRegularFile(elsewhere, 100).value_or(""), "keep\n");
    EXPECT_TRUE(std::filesystem::is_symlink(KestruneSettingsController::traceFile()));
    std::filesystem::remove(KestruneSettingsController::traceFile());
    std::filesystem::create_directory(KestruneSettingsController::traceFile());
    // Closing and showing both write trace lines, so each of them meets the folder and has to
    // carry on without a trace.
    controller->window()->close();
    controller->show();
    EXPECT_TRUE(std::filesystem::is_directory(KestruneSettingsController::traceFile()));
    std::filesystem::remove(KestruneSettingsController::traceFile());
    // Opening a pipe for reading normally blocks until a writer turns up, so a controller that
    // opened it without looking at its type would hang here.
    ASSERT_EQ(::mkfifo(KestruneSettingsController::traceFile().c_str(), 0600), 0);
    controller->show();  // a pipe is never opened for reading
    EXPECT_FALSE(std::filesystem::is_regular_file(KestruneSettingsController::traceFile()));
}

TEST_F(SettingsTraceTest, ControlCharactersInABundleIdentifierKeepOneEventOnOneLine) {
    // The newline would split the event in two, the carriage return and the escape sequence would
    // upset a terminal showing the file. The hex escape ends at "[" because that is not a hex
    // digit.
    auto odd = sim().session().launchApplication(std::string("com.example.odd\nforged line\r\x1b[2J"), "Odd");
    sim().settle();
    auto controller = makeController();
    (void)odd;
    const std::string text = trace();
    // One question mark stands for one control character: the newline gives the first, the
    // carriage return and the escape character the pair. The "[2J" after them is printable and
    // stays.
    EXPECT_THAT(text, HasSubstr("external activation=com.example.odd?forged line??[2J\n"));
    // Reading by lines gives one message per newline and one more for an unfinished tail, so equal
    // counts mean that the last line is complete too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(traceMessages().size()));
}

}  // namespace
}  // namespace kestrune
