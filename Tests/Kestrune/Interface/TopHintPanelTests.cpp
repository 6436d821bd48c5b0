/*
 * Runs the hint panel against simulated time and screens, from the call to show() until the hint
 * goes away by itself. Most tests inject an environment whose callbacks read the fixture's fields,
 * while one uses the shared panel and the simulated window server. Two vertical directions meet
 * here: screens and the hintFrame property count upwards from the bottom, Qt geometry and the
 * window list count downwards from the top.
 */
#include "Kestrune/Interface/TopHintPanel.hpp"

#include "Support/PlatformTest.hpp"

#include "Platform/Geometry.hpp"
#include "Support/ViewFit.hpp"

#include <QLabel>
#include <QWidget>

namespace kestrune {
namespace {

class TopHintPanelTest : public testing::PlatformTest {
protected:
    // The callbacks capture the fixture and read its fields when called, so a test can move the
    // mouse or remove the screens after the panel was built. The first screen serves as the main
    // one, and an empty list means there is none.
    TopHintPanel::Environment environment() {
        TopHintPanel::Environment env;
        env.screens = [this] { return screens; };
        env.mainScreen = [this]() -> std::optional<HintScreen> {
            if (screens.empty()) return std::nullopt;
            return screens.front();
        };
        env.mouseLocation = [this] { return mouse; };
        return env;
    }
    std::vector<HintScreen> screens{{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}}};
    std::pair<double, double> mouse{100, 100};
};

TEST_F(TopHintPanelTest, ShowsANonActivatingClickThroughPanelAtTheTopOfTheScreen) {
    TopHintPanel hints(environment());
    hints.show("Restart Lightroom to use the new sync exclusions.", 3);
    QWidget* panel = hints.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(hints.isShowing());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->property("windowLevel").toInt(), 5);
    EXPECT_EQ(panel->property("collectionBehavior").toUInt(), 0x101u);
    EXPECT_EQ(hints.label()->text().toStdString(), "Restart Lightroom to use the new sync exclusions.");
    EXPECT_TRUE(hints.label()->wordWrap());
    // Centred on the visible frame, 26 points under its top (Qt counts from the top).
    QRect frame = panel->geometry();
    EXPECT_NEAR(frame.center().x(), 720, 1);
    // The visible frame starts 900 - 875 = 25 points below the screen's top, and the gap of 26
    // puts the panel's top at 51.
    EXPECT_EQ(frame.top(), 900 - 875 + 26);
    EXPECT_GE(frame.height(), 42);
    // The label is inset by 16 on the left and right and by 11 above and below, which is where the
    // 32 and the 22 come from.
    EXPECT_EQ(hints.label()->geometry(), QRect(16, 11, frame.width() - 32, frame.height() - 22));

    // Looks just before and just after the 3 seconds: still there at 2.9, gone at 3.1.
    sim().advance(2.9);
    EXPECT_TRUE(hints.isShowing());
    sim().advance(0.2);
    EXPECT_FALSE(hints.isShowing());
}

TEST_F(TopHintPanelTest, ASecondHintReplacesTheFirstAndKeepsItsOwnDuration) {
    TopHintPanel hints(environment());
    hints.show("first", 3);
    QWidget* first = hints.panel();
    sim().advance(2);
    hints.show("second", 3);
    // Only the address is compared; the first panel is not dereferenced after the second show().
    EXPECT_NE(hints.panel(), first);
    EXPECT_EQ(hints.label()->text().toStdString(), "second");
    sim().advance(1.5);  // the first hint's time is up, but the second stays
    EXPECT_TRUE(hints.isShowing());
    // The second hint was shown at 2 seconds and lasts until 5. The clock stood at 3.5 and now
    // reaches 5.1.
    sim().advance(1.6);
    EXPECT_FALSE(hints.isShowing());
}

TEST_F(TopHintPanelTest, FollowsTheMouseToASecondaryScreenAndShowsNothingWithoutScreens) {
    TopHintPanel hints(environment());
    mouse = {2000, 500};
    hints.show("All settings are excluded from copying.", 3);
    ASSERT_TRUE(hints.isShowing());
    auto frame = hints.panel()->property("hintFrame").toRectF();
    EXPECT_NEAR(frame.center().x(), 1440 + 960, 1);
    // hintFrame counts upwards, so its upper edge is y plus height: 1055 - 26 = 1029.
    EXPECT_NEAR(frame.y() + frame.height(), 1055 - 26, 0.001);

    // No time has passed, so the earlier hint is still up. A show() that finds no screen must take
    // it down as well as not open a new one.
    screens.clear();
    hints.show("nowhere", 3);
    EXPECT_FALSE(hints.isShowing());
}

// The session's pointer and window list count from the top left of the first display (the one
// with the menu bar), whichever display holds the key window and so is the main screen.
TEST_F(TopHintPanelTest, TheSharedPanelFollowsTheSessionsPointerAndJoinsTheWindowList) {
    struct Case {
        std::size_t mainDisplay;
        Point pointer;     // top-left coordinates
        double centreX;    // of the hint
        double listTop;    // of its window-list entry, top-left coordinates
    };
    // The first display's visible frame starts 25 points under its top; the second display's top
    // lies 180 points above the first's and its visible frame starts 25 points under it.
    const std::vector<Case> cases = {
        {0, Point{2000, 400}, 1440 + 960, -180 + 25 + 26},
        {1, Point{2000, 400}, 1440 + 960, -180 + 25 + 26},
        {1, Point{700, 100}, 720, 25 + 26},
        {1, Point{700, 600}, 720, 25 + 26},
    };
    for (const auto& item : cases) {
        const std::string label = "main display " + std::to_string(item.mainDisplay) + ", pointer at " +
                                  std::to_string(int(item.pointer.x)) + ", " + std::to_string(int(item.pointer.y));
        // The last rectangle of each display is its frame counted from the top left. The second
        // display is 180 taller and both share a bottom edge, so its top lies at -180.
        sim().windowServer().setScreens(
            {{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 1, Rect(0, 0, 1440, 900)},
             {Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1055), 2, Rect(1440, -180, 1920, 1080)}},
            item.mainDisplay);
        // Set before show(), which chooses the screen. The pointer at 700, 100 lies 900 - 100 =
        // 800 above the bottom and so on the first display. Measured from the second display's
        // height it would be at 980, above the first display, which the case with main display 1
        // would reveal.
        sim().windowServer().setPointerLocation(item.pointer);
        auto& hints = TopHintPanel::shared();
        hints.show("Kestrune is ready.", 6);
        ASSERT_TRUE(hints.isShowing()) << label;
        auto frame = hints.panel()->property("hintFrame").toRectF();
        EXPECT_NEAR(frame.center().x(), item.centreX, 1) << label;
        EXPECT_EQ(hints.panel()->geometry().top(), item.listTop) << label;
        auto own = platform().windowServer.ownWindows();
        ASSERT_EQ(own.size(), 1u) << label;
        EXPECT_NEAR(own[0].frame.midX(), item.centreX, 1) << label;
        EXPECT_EQ(own[0].frame.minY(), item.listTop) << label;
        EXPECT_EQ(own[0].level, 5);
        EXPECT_TRUE(own[0].ignoresMouseEvents);
        // The shared panel lives on across the cases, so each hint has to expire before the next
        // one. Otherwise the count of exactly one own window would not tell which case it belongs
        // to.
        sim().advance(6.1);
        EXPECT_FALSE(hints.isShowing()) << label;
        EXPECT_TRUE(platform().windowServer.ownWindows().empty()) << label;
    }
}

TEST_F(TopHintPanelTest, RendersLegibly) {
    TopHintPanel hints(environment());
    hints.show("Open the Develop module to use this.", 3);
    QPixmap picture = hints.panel()->grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), hints.panel()->size());
    testing::expectViewFits(*hints.panel(), "top-hint");
}

}  // namespace
}  // namespace kestrune
