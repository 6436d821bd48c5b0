/*
 * Checks where the exclusions window opens and how long it and its draft live. The placement table
 * feeds a pure calculation with screens, a pointer and a wanted size; the other tests drive a real
 * window on the simulated platform and change which application is in front. With Lightroom in
 * front, show() opens the panel, builds the editor with its draft and starts watching activations;
 * later activations hide or reveal that same panel, and the editor's cancel button ends draft and
 * watch together. Screen rectangles count from the bottom left, the pointer and the panel's
 * position from the top left.
 */
#include "Kestrune/Sync/SyncExclusionsEditor.hpp"
#include "Kestrune/Sync/SyncExclusionsWindow.hpp"
#include "Kestrune/Sync/SyncExclusionsWindowPlacement.hpp"
#include "Support/BuildPaths.hpp"

#include "Support/PlatformTest.hpp"
#include "SessionActivation.hpp"
#include "Support/ViewFit.hpp"

#include <QCheckBox>
#include <QPushButton>

#include <cstdlib>

namespace kestrune {
namespace {

// The pointer's y has to be turned over before a screen is looked up. With the 982-point main
// screen, Point{2000, 700} lies 282 above the bottom, inside the small screen's 540; taken
// unturned, 700 would miss that screen and fall back to the main one.
TEST(SyncExclusionsWindowPlacementTest, FitsTheContentToThePointersScreenAndCentresIt) {
    const ScreenInfo laptop{Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 945), std::nullopt, Rect()};
    const ScreenInfo small{Rect(1512, 0, 900, 540), Rect(1512, 0, 900, 500), std::nullopt, Rect()};
    const ScreenInfo wide{Rect(1512, 0, 1440, 860), Rect(1512, 0, 1440, 800), std::nullopt, Rect()};
    struct Case {
        std::vector<ScreenInfo> screens;
        std::optional<Point> pointer;  // top-left coordinates
        Size content;
        std::optional<Point> origin;
    };
    // Centring halves what the content leaves of the visible frame: (1512 − 1000) / 2 = 256 and
    // (945 − 590) / 2 = 177.5. On the small screen the width is cut to the full 900 but the height
    // to 460 of 500, which leaves 20 below.
    const Case cases[] = {
        // On the menu-bar screen: 1000 × 590 centred on its visible frame.
        {{laptop, wide}, Point{700, 500}, Size{1000, 590}, Point{256, 177.5}},
        // The pointer on the second screen.
        {{laptop, wide}, Point{2000, 500}, Size{1000, 590}, Point{1512 + 220, 105}},
        {{laptop, small}, Point{2000, 700}, Size{900, 460}, Point{1512, 20}},
        // No screen under the pointer: the main screen.
        {{laptop, small}, Point{5000, 5000}, Size{1000, 590}, Point{256, 177.5}},
        {{laptop, small}, std::nullopt, Size{1000, 590}, Point{256, 177.5}},
        // No screen at all: the size stays and the platform centres it.
        {{}, Point{10, 10}, Size{1000, 590}, std::nullopt},
    };
    for (const auto& c : cases) {
        SyncExclusionsWindowPlacement::Input input;
        // The wanted size is the same for each case, so a smaller expected content shows what the
        // chosen screen took away.
        input.content = Size{1000, 590};
        input.screens = c.screens;
        // With no screens the main screen stays unset too, so there is no frame to centre in and
        // no origin comes back.
        if (!c.screens.empty()) input.mainScreen = c.screens.front();
        input.pointer = c.pointer;
        auto result = SyncExclusionsWindowPlacement::compute(input);
        EXPECT_EQ(result.content, c.content);
        EXPECT_EQ(result.origin, c.origin);
    }
}

class SyncExclusionsWindowTest : public testing::PlatformTest {
protected:
    // Starting Lightroom here leaves it in front, which is why later tests can call show() without
    // activating it first.
    SyncExclusionsWindowTest() : PlatformTest(options()) {
        sim().lightroom().install();
        sim().lightroom().start();
    }
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = kestrune::testing::builtBundle();
        return o;
    }
    void activate(const SimulatedApplicationPtr& app) { testing::activate(sim(), app); }
    SimulatedApplicationPtr other() { return testing::otherApplication(sim()); }
    SimulatedApplicationPtr own() { return testing::ownApplication(sim()); }
};

TEST_F(SyncExclusionsWindowTest, OpensOnlyWhileLightroomIsInFront) {
    SyncExclusionsWindow window;
    activate(other());
    // A refused show leaves nothing behind: the panel object exists but stays hidden, with no
    // draft and no watch that could reveal it later.
    window.show();
    EXPECT_FALSE(window.panel()->isVisible());
    EXPECT_FALSE(window.hasDraft());
    EXPECT_FALSE(window.isWatchingActivations());

    activate(sim().lightroom().application());
    window.show();
    QWidget* panel = window.panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Kestrune Sync Exclusions");
    EXPECT_EQ(panel->minimumSize(), QSize(780, 360));
    EXPECT_EQ(panel->size(), QSize(1000, 590));
    EXPECT_EQ(panel->property("windowLevel").toInt(), 5);
    EXPECT_EQ(panel->property("collectionBehavior").toUInt(), 0x101u);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // Centred on the simulated display's visible frame (1512 × 945 under a 37-point menu bar).
    EXPECT_EQ(panel->pos(), QPoint(256, 215));
    // The earlier, refused show must not have asked for the keyboard, or this would be 2.
    EXPECT_EQ(window.keyRequests(), 1);
    EXPECT_TRUE(window.isWatchingActivations());
    ASSERT_NE(window.editor(), nullptr);
    EXPECT_TRUE(window.editor()->model().catalogLoaded());
}

TEST_F(SyncExclusionsWindowTest, FollowsActivationsWhileOpen) {
    SyncExclusionsWindow window;
    window.show();
    activate(other());
    EXPECT_FALSE(window.panel()->isVisible());
    activate(sim().lightroom().application());
    EXPECT_TRUE(window.panel()->isVisible());
    EXPECT_EQ(window.keyRequests(), 1) << "shown again, not made key";
    activate(own());
    EXPECT_FALSE(window.panel()->isVisible()) << "this application's own activation hides it too";
    sim().session().postMalformedActivation(MalformedUserInfo::missingKey);
    sim().settle();
    EXPECT_FALSE(window.panel()->isVisible());
}

TEST_F(SyncExclusionsWindowTest, ASecondShowKeepsTheDraftAndClosingDropsIt) {
    SyncExclusionsWindow window;
    window.show();
    auto* editor = window.editor();
    editor->model().setIncluded("masks", false);
    window.panel()->resize(850, 500);
    window.panel()->move(40, 60);
    window.show();
    // The draft lives in the editor's model, so a second show has to keep the very same editor; a
    // rebuilt one would lose the masks change.
    EXPECT_EQ(window.editor(), editor);
    EXPECT_FALSE(window.editor()->model().isIncluded("masks"));
    EXPECT_EQ(window.panel()->size(), QSize(850, 500));
    EXPECT_EQ(window.panel()->pos(), QPoint(40, 60));
    // An explicit show() asks for key again even when the panel is already up, unlike a return
    // caused by an activation.
    EXPECT_EQ(window.keyRequests(), 2);

    window.editor()->findChild<QPushButton*>("cancel")->click();  // the editor's close action
    EXPECT_FALSE(window.panel()->isVisible());
    EXPECT_FALSE(window.hasDraft());
    EXPECT_FALSE(window.isWatchingActivations());
    activate(other());
    activate(sim().lightroom().application());
    EXPECT_FALSE(window.panel()->isVisible()) << "a closed window stays closed";

    window.show();
    EXPECT_TRUE(window.editor()->model().isIncluded("masks")) << "rebuilt from the stored settings";
    EXPECT_EQ(window.panel()->size(), QSize(850, 500)) << "the user's size is kept";
}

TEST_F(SyncExclusionsWindowTest, OpensOnThePointersScreenWithinItsVisibleFrame) {
    sim().windowServer().setScreens({ScreenInfo{Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 945), std::nullopt, Rect()},
                                     ScreenInfo{Rect(1512, 0, 900, 540), Rect(1512, 0, 900, 500), std::nullopt, Rect()}});
    sim().windowServer().setPointerLocation(Point{1800, 700});
    SyncExclusionsWindow window;
    window.show();
    EXPECT_EQ(window.panel()->size(), QSize(900, 460));
    // The bottom edge at 20 plus the height of 460 puts the top 480 above the bottom, so 982 − 480
    // = 502 from the top.
    EXPECT_EQ(window.panel()->pos(), QPoint(1512, 982 - (20 + 460)));

    testing::expectViewFits(*window.panel(), "window");
}

}  // namespace
}  // namespace kestrune
