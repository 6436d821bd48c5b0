// What the brush scenarios do not show: one controller's claim stills the other's tick, a
// published slider prepares the banner, a tick never queues a second job, each tick follows the
// switch and the front application as they are then, and the canvas check's shortcut while the
// pointer is held.
#include "BrushTest.hpp"

#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include <functional>
#include <vector>

namespace kestrune {
namespace {

using testing::BrushTest;
using Controller = BrushSizeScrubController;

class BrushSizeScrubControllerTest : public BrushTest {
protected:
    BrushSizeScrubControllerTest() {
        defaults().set("brushSizeScrubEnabled", PlistValue(true));
        defaults().set("brushFeatherScrubEnabled", PlistValue(true));
        sim().windowServer().setPointerLocation(canvasPoint());
        Controller::shared().start();
        Controller::feather().start();
        advance(0.3);
    }
    // Time passes with the plug-in's record kept fresh.
    void advance(double seconds) {
        sim().advance(seconds);
        writeContext("masking");
    }
    bool press(Controller& controller, std::uint16_t key) {
        SessionEvent event = SessionEvent::keyboard(key, true);
        sim().eventStream().setKeyState(key, true, true);
        return controller.process(SessionEventType::keyDown, event);
    }
};

TEST_F(BrushSizeScrubControllerTest, WhileOneScrubsPressIsClaimedTheOthersTickDoesNothing) {
    ASSERT_TRUE(Controller::feather().snapshot());
    const double featherStamp = Controller::feather().snapshot()->stamp;
    ASSERT_TRUE(press(Controller::shared(), 6));
    EXPECT_EQ(Controller::activeController(), &Controller::shared());
    EXPECT_TRUE(Controller::shared().isRunning());
    advance(0.5);
    ASSERT_TRUE(Controller::feather().snapshot());
    EXPECT_EQ(Controller::feather().snapshot()->stamp, featherStamp) << "no scan of the feather scrub";
    // The size scrub keeps its running snapshot fresh by canvas checks.
    EXPECT_GT(Controller::shared().snapshot()->stamp, featherStamp);

    SessionEvent up = SessionEvent::keyboard(6, false);
    EXPECT_TRUE(Controller::shared().process(SessionEventType::keyUp, up));
    EXPECT_EQ(Controller::activeController(), nullptr);
    advance(0.2);
    EXPECT_GT(Controller::feather().snapshot()->stamp, featherStamp) << "after the end both scan again";
}

// A published slider means a press may be claimed; its banner's caption is measured then, on the
// main loop, so that the press (in the event tap's callback) measures nothing.
TEST_F(BrushSizeScrubControllerTest, APublishedSliderPreparesTheBannersCaptionBeforeAnyPress) {
    ASSERT_TRUE(Controller::shared().snapshot());
    ASSERT_TRUE(Controller::feather().snapshot());
    EXPECT_EQ(Controller::shared().banner().measuredBrushCaption(), "Brush size");
    EXPECT_EQ(Controller::feather().banner().measuredBrushCaption(), "Brush feather");
}

TEST_F(BrushSizeScrubControllerTest, ATickWhileAJobRunsSkipsItsWork) {
    sim().settle();
    const auto before = sim().queues().pendingCount();
    Controller::shared().refresh();
    Controller::shared().refresh();
    Controller::shared().refresh();
    EXPECT_EQ(sim().queues().pendingCount(), before + 1);
    sim().settle();
    Controller::shared().refresh();
    EXPECT_EQ(sim().queues().pendingCount(), before + 1) << "the job ended: the next tick starts one";
}

// Each tick reads the switch and the front application afresh: a change between two ticks drops
// the slider at the next one, and undoing it brings a scan back at the one after.
TEST_F(BrushSizeScrubControllerTest, TheNextTickFollowsTheSwitchAndTheFrontApplication) {
    auto& session = sim().session();
    const auto finder = session.findRunning(SimulatedSession::kFinderBundleIdentifier);
    const auto lightroomApp = session.findRunning(LightroomClassic::kBundleIdentifier);
    ASSERT_TRUE(finder);
    ASSERT_TRUE(lightroomApp);
    struct Row {
        const char* change;
        Controller& controller;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const std::vector<Row> rows = {
        {"size switched off", Controller::shared(), [&] { defaults().set("brushSizeScrubEnabled", PlistValue(false)); },
         [&] { defaults().set("brushSizeScrubEnabled", PlistValue(true)); }},
        {"feather switched off", Controller::feather(),
         [&] { defaults().set("brushFeatherScrubEnabled", PlistValue(false)); },
         [&] { defaults().set("brushFeatherScrubEnabled", PlistValue(true)); }},
        {"feather's switch removed", Controller::feather(), [&] { defaults().remove("brushFeatherScrubEnabled"); },
         [&] { defaults().set("brushFeatherScrubEnabled", PlistValue(true)); }},
        {"Finder in front", Controller::shared(), [&] { session.activateApplication(finder); },
         [&] { session.activateApplication(lightroomApp); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        advance(Controller::kRefreshInterval);
        ASSERT_TRUE(row.controller.snapshot());
        row.apply();
        advance(Controller::kRefreshInterval);
        EXPECT_FALSE(row.controller.snapshot()) << "the tick after the change";
        EXPECT_TRUE(row.controller.lastKnownSnapshot());
        row.undo();
        advance(Controller::kRefreshInterval);
        EXPECT_TRUE(row.controller.snapshot()) << "the tick after the change was undone";
    }
}

TEST_F(BrushSizeScrubControllerTest, TheCanvasCheckNeedsLightroomInFrontWithInputAllowed) {
    auto snapshot = *Controller::shared().snapshot();
    EXPECT_TRUE(Controller::verifyCanvas(snapshot, canvasPoint(), false));
    // Over the panels: neither the system's hit test nor Lightroom's own answers the main window.
    const Point panelPoint{snapshot.frame.maxX() - 150, snapshot.frame.minY() + 500};
    EXPECT_FALSE(Controller::verifyCanvas(snapshot, panelPoint, false));
    // Holding the pointer, no hit test is made.
    sim().accessibility().resetCounters();
    EXPECT_TRUE(Controller::verifyCanvas(snapshot, panelPoint, true));
    EXPECT_EQ(sim().accessibility().hitTestCount(), 0);
    // Focus in a text field, or another application in front.
    lightroom().setFocus(LightroomFocus::textField);
    EXPECT_FALSE(Controller::verifyCanvas(snapshot, canvasPoint(), true));
    lightroom().setFocus(LightroomFocus::canvas);
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    EXPECT_FALSE(Controller::verifyCanvas(snapshot, canvasPoint(), false));
}

}  // namespace
}  // namespace kestrune
