/*
 * Checks that the widget turns transparent while the left mouse button is held in Lightroom and
 * comes back afterwards. Two plain tests cover the stored settings and the arithmetic of the
 * delay. The others drive the shared controller on a simulated platform: they inject a press,
 * advance the clock, then read the faded flag and the window's shadow. The drag flag lives outside
 * the fixture, so tests that set it also clear it.
 */
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Support/PlatformTest.hpp"

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using Configuration = WidgetEditingFadeConfiguration;
namespace Type = SessionEventType;

TEST(WidgetEditingFadeSettingsTest, SettingsFallBackAndAreRoundedAndClamped) {
    SimulatedPlatform sim;
    auto& defaults = sim.defaults();
    struct Case {
        const char* why;
        PlistValue::Dictionary settings;
        Configuration expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The delay is rounded to whole seconds and then kept within 1 to 10: 2.5 gives 3, while 0.2
    // rounds to 0 and is raised to 1. Transparency is limited to 0 to 1. Values of the wrong type
    // and NaN give the default, not a limit.
    const Case cases[] = {
        {"nothing stored", {}, {false, 2, 0.8}},
        {"on", {{"widgetEditingFadeEnabled", true}}, {true, 2, 0.8}},
        {"a number is not a switch", {{"widgetEditingFadeEnabled", 1}}, {false, 2, 0.8}},
        {"2.5 s", {{"widgetEditingFadeDelay", 2.5}}, {false, 3, 0.8}},
        {"0.2 s", {{"widgetEditingFadeDelay", 0.2}}, {false, 1, 0.8}},
        {"25 s", {{"widgetEditingFadeDelay", 25}}, {false, 10, 0.8}},
        {"a text delay", {{"widgetEditingFadeDelay", "4"}}, {false, 2, 0.8}},
        {"no number", {{"widgetEditingFadeDelay", nan}, {"widgetEditingFadeTransparency", nan}}, {false, 2, 0.8}},
        {"1.4", {{"widgetEditingFadeTransparency", 1.4}}, {false, 2, 1}},
        {"-0.3", {{"widgetEditingFadeTransparency", -0.3}}, {false, 2, 0}},
        {"a text transparency", {{"widgetEditingFadeTransparency", "half"}}, {false, 2, 0.8}},
    };
    for (const auto& c : cases) {
        // Clears the three keys, so that no row sees a value stored by the row before it.
        defaults.setMany({}, {"widgetEditingFadeEnabled", "widgetEditingFadeDelay", "widgetEditingFadeTransparency"});
        if (!c.settings.empty()) defaults.setMany(c.settings);
        EXPECT_EQ(Configuration::read(defaults), c.expected) << c.why;
    }
}

TEST(WidgetEditingFadeSettingsTest, TheRemainingDelayCountsFromThePress) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> pressedAt;
        double now;
        double delay;
        std::optional<double> remaining;
    };
    // The result is the delay minus the time held, never below 0: pressed at 10 and seen at 10.5
    // leaves 1.5 of 2 s. The delay is normalized first, so 2.5 counts as 3 and leaves 2.5, 0
    // counts as 1, and minus infinity as the default 2. A time before the press or an infinite one
    // gives no deadline.
    const Case cases[] = {
        {std::nullopt, 10, 2, std::nullopt}, {10, 10.5, 2, 1.5}, {10, 13, 2, 0},        {10, 10.5, 2.5, 2.5},
        {10, 9, 2, std::nullopt},            {10, inf, 2, std::nullopt}, {10, 10, 0, 1}, {10, 10, -inf, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((WidgetEditingFadeState{c.pressedAt}.remainingDelay(c.now, c.delay)), c.remaining) << c.now << " " << c.delay;
    }
}

// Lightroom in front, the widget's window attached, the fade switched on.
class WidgetEditingFadeTest : public testing::PlatformTest {
protected:
    WidgetEditingFadeTest() {
        // Called before Lightroom starts, so that the tracker already exists when Lightroom comes
        // to the front.
        FrontmostTracker::shared();
        sim().lightroom().install();
        sim().lightroom().start(true);
        PanelSettings settings;
        widget = platform().panels.makePanel(Rect(1000, 400, 66, 56), settings);
        widget->orderFrontRegardless();
        fade().attachShadow(widget);
        // The fade is off by default, so it has to be switched on for the presses in these tests
        // to count.
        defaults().set("widgetEditingFadeEnabled", true);
        fade().start();
    }
    WidgetEditingFadeController& fade() { return WidgetEditingFadeController::shared(); }
    // A left-button event in Lightroom's window (or, with `onWidget`, on the widget).
    void mouse(std::uint32_t type, bool onWidget = false, std::optional<double> timestamp = std::nullopt) {
        const double height = sim().windowServer().screens().front().frame.height();
        // The panel's y axis starts at the bottom and the event's at the top, hence the flip. The
        // panel covers x 1000 to 1066 and y 400 to 456, so 1030 and 430 lie on it; the other point
        // is well to its left.
        SessionEvent event = SessionEvent::mouse(type, onWidget ? Point{1030, height - 430} : Point{300, 400});
        // The helper takes seconds and the event wants nanoseconds.
        if (timestamp) event.setTimestamp(static_cast<std::uint64_t>(*timestamp * 1e9));
        sim().eventStream().inject(event);
        // Lets the handlers run, so that a test can read the result right after the call.
        sim().settle();
    }
    bool faded() { return fade().faded.get(); }
    bool shadow() { return widget->settings().hasShadow; }
    void holdUntilFaded() {
        mouse(Type::leftMouseDown);
        sim().advance(2.0);
        // A failed ASSERT ends only this helper; the calling test carries on.
        ASSERT_TRUE(faded());
    }
    std::shared_ptr<Panel> widget;
};

TEST_F(WidgetEditingFadeTest, HoldingTheButtonInLightroomFadesAtTheDelayAndReleasingBringsItBack) {
    EXPECT_TRUE(fade().hasEventMonitors());
    mouse(Type::leftMouseDown);
    ASSERT_TRUE(fade().deadlineTimer());
    EXPECT_DOUBLE_EQ(fade().deadlineTimer()->tolerance(), 0.005);
    // 1.9 s stops just short of the 2 s default, and the further 0.1 s reaches it.
    sim().advance(1.9);
    EXPECT_FALSE(faded());
    EXPECT_TRUE(shadow());
    sim().advance(0.1);
    EXPECT_TRUE(faded());
    EXPECT_FALSE(shadow()) << "a faded, transparent widget has no shadow";
    EXPECT_FALSE(fade().deadlineTimer());
    mouse(Type::leftMouseUp);
    EXPECT_FALSE(faded());
    EXPECT_TRUE(shadow());
}

TEST_F(WidgetEditingFadeTest, TheDeadlineRunsWhileAMenuTracks) {
    // On macOS a timer scheduled for the default run loop mode alone stands still while a menu is
    // open, so the deadline has to run in that mode too.
    platform().mainLoop.setMenuTracking(true);
    mouse(Type::leftMouseDown);
    sim().advance(2.0);
    EXPECT_TRUE(faded());
    platform().mainLoop.setMenuTracking(false);
}

TEST_F(WidgetEditingFadeTest, EveryWayBack) {
    struct Case {
        const char* why;
        std::function<void()> act;
        bool refresh;  // back at the next refresh (the visibility pass), not at once
    };
    auto finder = [this] { return sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier); };
    // The first five come with an event or notification the controller reacts to by itself. A
    // missed release and a widget drag do not, so they take effect when refresh() looks at the
    // current state.
    const Case cases[] = {
        {"a click on the widget", [this] { mouse(Type::leftMouseDown, true); }, false},
        {"another application", [&] { sim().session().activateApplication(finder()); }, false},
        {"sleep", [this] { sim().session().sleep(); }, false},
        {"a session switch", [this] { sim().session().resignSessionActive(); }, false},
        {"the fade switched off", [this] { defaults().set("widgetEditingFadeEnabled", false); }, false},
        {"a missed release", [this] { sim().windowServer().setPressedMouseButtons(0); }, true},
        {"the widget dragged", [] { WidgetDragSession::setActive(true); }, true},
    };
    for (const auto& c : cases) {
        // A former round may have left another application in front or the fade switched off. Both
        // must be put right, or the press that follows would not count.
        sim().lightroom().bringForward();
        defaults().set("widgetEditingFadeEnabled", true);
        sim().settle();
        holdUntilFaded();
        c.act();
        sim().settle();
        if (c.refresh) {
            EXPECT_TRUE(faded()) << c.why << ": until the next refresh";
            fade().refresh();
        }
        EXPECT_FALSE(faded()) << c.why;
        EXPECT_TRUE(shadow()) << c.why;
        WidgetDragSession::setActive(false);
        // Ends the press, so that the next round starts a new one with its own time.
        mouse(Type::leftMouseUp);
    }
    defaults().set("widgetEditingFadeEnabled", false);
    sim().settle();
    // The controller follows the stored setting while running, without stop() or start().
    EXPECT_FALSE(fade().hasEventMonitors()) << "switched off: no monitors";
    defaults().set("widgetEditingFadeEnabled", true);
    sim().settle();
    EXPECT_TRUE(fade().hasEventMonitors());
}

TEST_F(WidgetEditingFadeTest, APressElsewhereOrDuringADragDoesNotCount) {
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    sim().settle();
    mouse(Type::leftMouseDown);
    // Longer than the 2 s delay, so a counted press would have faded by now.
    sim().advance(3);
    EXPECT_FALSE(faded()) << "held in another application";
    mouse(Type::leftMouseUp);

    sim().lightroom().bringForward();
    sim().settle();
    mouse(Type::leftMouseDown);
    sim().advance(1);
    WidgetDragSession::setActive(true);  // the user drags the widget by its handle
    // Brings the hold to 3 s in all, past the deadline the press had set before the drag began.
    sim().advance(2);
    EXPECT_FALSE(faded());
    EXPECT_FALSE(fade().state().pressedAt) << "the press no longer counts";
    WidgetDragSession::setActive(false);
}

TEST_F(WidgetEditingFadeTest, ThePressCountsFromTheEventsTimeButNeverFromTheFuture) {
    const double now = sim().clock().uptime();
    // With 1.5 s already gone, 0.5 s is enough to reach the 2 s delay.
    mouse(Type::leftMouseDown, false, now - 1.5);
    sim().advance(0.5);
    EXPECT_TRUE(faded()) << "pressed 1.5 s before it was seen";
    mouse(Type::leftMouseUp);
    mouse(Type::leftMouseDown, false, sim().clock().uptime() + 5);
    // A time 5 s ahead is replaced by the current one. Kept as it is, it would lie after now, for
    // which remainingDelay() gives no deadline.
    EXPECT_DOUBLE_EQ(*fade().state().pressedAt, sim().clock().uptime());
    sim().advance(2);
    EXPECT_TRUE(faded());
}

TEST_F(WidgetEditingFadeTest, TransparencyDecidesTheShadowAndTheDelaySetting) {
    // Normalized to a delay of 3 s and a transparency of 0, so the fade comes at 2.9 + 0.1 s and
    // not at 2.5.
    defaults().setMany({{"widgetEditingFadeTransparency", -0.3}, {"widgetEditingFadeDelay", 2.5}});
    sim().settle();
    EXPECT_EQ(fade().configuration.get(), (Configuration{true, 3, 0}));
    mouse(Type::leftMouseDown);
    sim().advance(2.9);
    EXPECT_FALSE(faded());
    sim().advance(0.1);
    EXPECT_TRUE(faded());
    EXPECT_TRUE(shadow()) << "fully opaque while faded: the shadow stays";
}

TEST_F(WidgetEditingFadeTest, AWindowWithoutAShadowNeverGetsOneAndStopGivesTheShadowBack) {
    holdUntilFaded();
    // Stopped while faded, so the controller has to undo its change to the window before it lets
    // go.
    fade().stop();
    EXPECT_FALSE(faded());
    EXPECT_TRUE(shadow());
    EXPECT_FALSE(fade().hasEventMonitors());
    EXPECT_FALSE(fade().isStarted());
    sim().session().sleep();  // no longer observed
    sim().settle();

    PanelSettings flat;
    flat.hasShadow = false;
    auto other = platform().panels.makePanel(Rect(0, 0, 10, 10), flat);
    fade().start();
    fade().start();  // once
    // A second start() must not add another monitor, or each press would be handled twice.
    EXPECT_EQ(sim().eventStream().globalMonitorCount(), 1u);
    fade().attachShadow(other);
    // Sets the flag directly to run the shadow handling without a press. Coming back restores what
    // the window had, and this one had no shadow.
    fade().faded = true;
    fade().faded = false;
    EXPECT_FALSE(other->settings().hasShadow);
    EXPECT_TRUE(shadow()) << "the previous window keeps its own";
}

}  // namespace
}  // namespace kestrune
