/*
 * Checks where the monitor puts its relative panel, how large it becomes and what it shows. The
 * first flag of showRelativeMessage selects the fixed width, and only then does a change text
 * appear as the counter. A call measures the text, picks the screen from the pointer and places
 * the one panel again, so the tests set screens and pointer before calling it. Displays come from
 * the simulated window server, and expected widths are measured with the panel's own font.
 */
#include "Kestrune/EventMonitor/RelativePanelView.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

#include <cmath>

namespace kestrune {
namespace {

const std::string kStatus = ShiftClickSyncMonitor::kRelativeStatus;
const std::string kLongRefusal(60, 'x');

// The relative panel as the monitor places it on the session's displays: the main one (menu bar
// and Dock taken from its visible frame) and a larger one to its right.
class RelativePanelTest : public testing::TrackedEditsTest {
protected:
    RelativePanelTest() {
        monitor = ShiftClickSyncMonitor::make(service, tracked());
        sim().windowServer().setScreens({mainScreen, rightScreen});
    }
    // Rounded up to whole points, so that a panel sized from it is not narrower than its text.
    double measured(const std::string& text) { return std::ceil(RelativePanelFont::width(text)); }
    Rect frame() const { return monitor->relativePanel->frame(); }

    // The y axis of the first two rectangles points up. The visible part runs from 70 to 875,
    // leaving 70 points for the Dock and 900 - 875 = 25 for the menu bar.
    const ScreenInfo mainScreen{Rect(0, 0, 1440, 900), Rect(0, 70, 1440, 805), 1, Rect(0, 0, 1440, 900)};
    // The same display in two coordinate systems. Measured upwards it spans -180 to 900, so its
    // top edge is level with the main screen's; measured down from that edge it starts at 900 -
    // 900 = 0, the y of the last rectangle.
    const ScreenInfo rightScreen{Rect(1440, -180, 1920, 1080), Rect(1440, -180, 1920, 1060), 2, Rect(1440, 0, 1920, 1080)};
    LightroomMenuService service;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
};

TEST_F(RelativePanelTest, ItIsCentredOnTheScreenUnderThePointerWithItsLowerEdge68PointsBelowTheTop) {
    struct Case {
        const char* name;
        std::optional<Point> pointer;  // top-left coordinates
        const ScreenInfo& screen;
    };
    // The right screen has another width and another visible top, so a panel placed by the wrong
    // screen's values fails both position checks.
    const Case cases[] = {
        {"main screen", Point{700, 300}, mainScreen},
        {"right screen", Point{2000, 500}, rightScreen},
        {"off every screen", Point{-500, -500}, mainScreen},
        {"no pointer", std::nullopt, mainScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().windowServer().setPointerLocation(c.pointer);
        monitor->showRelativeMessage("Preparing\u2026", true, false);
        ASSERT_TRUE(monitor->relativePanelShown());
        EXPECT_DOUBLE_EQ(frame().midX(), c.screen.visibleFrame.midX());
        // On the main screen this is 875 - 68 = 807, on the right one 880 - 68 = 812. The lower
        // edge is the one held in place, so a taller panel grows upwards.
        EXPECT_DOUBLE_EQ(frame().minY(), c.screen.visibleFrame.maxY() - 68);
        EXPECT_EQ(frame().height(), 42);
    }
}

TEST_F(RelativePanelTest, TheFixedWidthFitsEveryTextAndOtherTextsTakeTheirOwnWidth) {
    sim().windowServer().setPointerLocation(Point{700, 300});
    // At the fixed width the panel keeps one width whatever the text: the widest of the status
    // and the longest change texts, with room around it.
    const double fixed = 40 + std::max({measured(kStatus), measured("\u0394 +5000.0000"), measured("\u0394 \u221250000,0000")});
    for (const std::string& text : {std::string("Preparing\u2026"), std::string("\u0394 +0.35"), std::string("Syncing: \u0394 \u221212"), kStatus}) {
        monitor->showRelativeMessage(text, true, false);
        EXPECT_EQ(frame().width(), fixed) << text;
    }
    // Otherwise as wide as the text and 40 points, at most the visible width less 48.
    monitor->showRelativeMessage("Auto Sync on while Command is held", false, true);
    EXPECT_EQ(frame().width(), measured("Auto Sync on while Command is held") + 40);
    EXPECT_EQ(frame().height(), 42);
    std::string veryLong;
    for (int word = 0; word < 60; ++word) veryLong += "refusal ";
    monitor->showRelativeMessage(veryLong, false, false);
    // The text is 60 times 8 = 480 characters long and wider than the limit of 1440 - 48 = 1392,
    // so the width stops there and the rest goes into the height.
    EXPECT_EQ(frame().width(), 1440 - 48);
    EXPECT_GT(frame().height(), 42) << "wrapped onto more lines";
    EXPECT_DOUBLE_EQ(frame().minY(), mainScreen.visibleFrame.maxY() - 68);

    // A narrow screen: never below 80 at the fixed width.
    const ScreenInfo narrow{Rect(0, 0, 100, 400), Rect(0, 0, 100, 400), 1, Rect(0, 0, 100, 400)};
    sim().windowServer().setScreens({narrow});
    monitor->showRelativeMessage("\u0394 +0.35", true, false);
    // The visible width less 48 would be 100 - 48 = 52. The fixed width does not shrink that far,
    // while the ordinary text below does take the 52.
    EXPECT_EQ(frame().width(), 80);
    monitor->showRelativeMessage("Select multiple photos", false, false);
    EXPECT_EQ(frame().width(), 52);
}

TEST_F(RelativePanelTest, WithoutAScreenTheWidthFallsBackAndThePanelStaysWhereItWas) {
    monitor->showRelativeMessage("Preparing\u2026", true, false);
    const Point placed = frame().origin;
    sim().windowServer().setScreens({});
    monitor->showRelativeMessage(kLongRefusal + " " + kLongRefusal + " " + kLongRefusal, false, false);
    EXPECT_EQ(frame().origin, placed);
    // With no visible width to go by, 976 is the upper limit instead. The position has no screen
    // to be computed from, so the earlier origin is kept.
    EXPECT_EQ(frame().width(), std::min(976.0, measured(kLongRefusal + " " + kLongRefusal + " " + kLongRefusal) + 40));
    EXPECT_TRUE(monitor->relativePanelShown());
}

TEST_F(RelativePanelTest, OnePanelShowsTheTextOrTheCounterAndHidesWithoutTakingTheFocus) {
    monitor->showRelativeMessage("\u0394 +0.35", true, false);
    const auto panel = monitor->relativePanel;
    const auto& settings = panel->settings();
    // These settings let the gesture go on beneath the panel: clicks pass through it, and the
    // keyboard focus stays with the application in front.
    EXPECT_TRUE(settings.ignoresMouseEvents);
    EXPECT_TRUE(settings.nonactivating);
    EXPECT_FALSE(settings.canBecomeKey);
    EXPECT_EQ(settings.level, WindowLevel::floating);
    // The panel has to show on whichever Space is current, and beside an application in full
    // screen as well.
    EXPECT_EQ(settings.collectionBehavior, CollectionBehavior::canJoinAllSpaces | CollectionBehavior::fullScreenAuxiliary);
    ASSERT_TRUE(monitor->relativeWindow && monitor->relativeView);
    EXPECT_TRUE(monitor->relativeWindow->isVisible());
    EXPECT_EQ(monitor->relativeWindow->size(), QSize(static_cast<int>(frame().width()), 42));
    // Visibility is asked relative to the view, so the answer reflects which child the view has
    // chosen and not whether the window is on screen.
    EXPECT_TRUE(monitor->relativeView->counter()->isVisibleTo(monitor->relativeView));
    EXPECT_EQ(monitor->relativeView->counter()->integer()->text(), "0");

    // The text is unchanged and only the width flag differs, which is enough to swap the counter
    // for the label.
    monitor->showRelativeMessage("\u0394 +0.35", false, true);
    EXPECT_EQ(monitor->relativePanel, panel) << "made once";
    EXPECT_TRUE(monitor->relativeView->label()->isVisibleTo(monitor->relativeView));
    EXPECT_FALSE(monitor->relativeView->counter()->isVisibleTo(monitor->relativeView));

    monitor->hideRelativePanel();
    EXPECT_FALSE(monitor->relativePanelShown());
    EXPECT_FALSE(monitor->relativeWindow->isVisible());
    // Hiding must not be final: the next message has to bring the window back with its new text.
    monitor->showRelativeMessage("Switching off Auto Sync\u2026", true, false);
    EXPECT_TRUE(monitor->relativeWindow->isVisible());
    EXPECT_EQ(monitor->relativeView->label()->text(), QString::fromUtf8("Switching off Auto Sync\u2026"));
}

}  // namespace
}  // namespace kestrune
