#include "Kestrune/EventMonitor/RelativePanelView.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

namespace kestrune {
namespace {

namespace Type = SessionEventType;
using Labels = SimulatedLightroomDevelopLabels;

// Lightroom in Develop with its Develop panels; the monitor's global monitor sees the mouse.
class ParameterHoverHighlightTest : public testing::TrackedEditsTest {
protected:
    ParameterHoverHighlightTest() {
        lightroom().developLabels().show();
        monitor = ShiftClickSyncMonitor::make(service, tracked());
        monitor->start();
        exposure = *lightroom().developLabels().ink(lightroom().developLabels().text("AgCameraRawUI/Exposure"));
        onExposure = Point{exposure.midX(), exposure.midY()};
    }
    void move(Point point) {
        sim().advance(0.01);
        sim().eventStream().inject(SessionEvent::mouse(Type::mouseMoved, point));
    }
    bool shown() const { return monitor->highlightPanel && monitor->highlightPanel->isVisible(); }

    LightroomMenuService service;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
    Rect exposure;
    Point onExposure;
};

TEST_F(ParameterHoverHighlightTest, TheCaptionUnderThePointerIsHighlightedUnlessSwitchedOff) {
    move(onExposure);
    ASSERT_TRUE(shown());
    EXPECT_EQ(monitor->currentHoverLabel, std::optional<std::string>("@Exposure2012"));
    const Rect label(exposure.minX() - 4, exposure.minY() - 2, exposure.width() + 8, exposure.height() + 4);
    EXPECT_EQ(monitor->currentHoverFrame, label);
    EXPECT_EQ(monitor->highlightPanel->frame(), ShiftClickSyncMonitor::appKitFrame(label));
    EXPECT_TRUE(monitor->highlightPanel->settings().ignoresMouseEvents);
    EXPECT_EQ(monitor->highlightPanel->settings().level, WindowLevel::floating);
    // Its window shows the plate over the whole panel.
    ASSERT_TRUE(monitor->highlightWindow && monitor->highlightContent);
    EXPECT_TRUE(monitor->highlightWindow->isVisible());
    EXPECT_EQ(monitor->highlightContent->size(), monitor->highlightWindow->size());
    EXPECT_EQ(monitor->highlightWindow->width(), std::lround(label.width()));

    defaults().set(ShiftClickSyncMonitor::kHighlightSwitch, PlistValue(false));
    move(Point{onExposure.x + 1, onExposure.y});
    EXPECT_FALSE(shown());
    EXPECT_FALSE(monitor->highlightWindow->isVisible());
    defaults().remove(ShiftClickSyncMonitor::kHighlightSwitch);
    move(onExposure);
    EXPECT_TRUE(shown()) << "on with the key absent";
}

TEST_F(ParameterHoverHighlightTest, LeavingALittleKeepsTheHighlightLeavingFurtherHidesItSoon) {
    move(onExposure);
    ASSERT_TRUE(shown());
    const Rect frame = *monitor->currentHoverFrame;
    move(Point{frame.maxX() + 4, onExposure.y});
    sim().advance(0.2);
    EXPECT_TRUE(shown()) << "within 5 points";
    move(Point{frame.maxX() + 30, onExposure.y});
    sim().advance(0.05);
    EXPECT_TRUE(shown()) << "the hide waits 0.08 s";
    sim().advance(0.05);
    EXPECT_FALSE(shown());
}

TEST_F(ParameterHoverHighlightTest, AfterAScrollNothingIsHighlightedForAFifthOfASecondAndUntilThePointerMoves) {
    move(onExposure);
    ASSERT_TRUE(shown());
    sim().eventStream().inject(SessionEvent::mouse(Type::scrollWheel, onExposure));
    EXPECT_FALSE(shown());
    move(Point{onExposure.x + 3, onExposure.y});
    EXPECT_FALSE(shown()) << "within 0.2 s";
    sim().advance(0.25);
    monitor->updateHighlight(onExposure);
    EXPECT_FALSE(shown()) << "the pointer has not moved since the scroll";
    monitor->updateHighlight(Point{onExposure.x + 1, onExposure.y + 1});
    EXPECT_FALSE(shown()) << "moved less than 2 points";
    monitor->updateHighlight(Point{onExposure.x + 2, onExposure.y});
    EXPECT_TRUE(shown());
}

TEST_F(ParameterHoverHighlightTest, ASlowLookupPausesTheNextOnes) {
    lightroom().setLatency(0.0005);
    move(onExposure);
    ASSERT_TRUE(shown());
    const double paused = monitor->hoverBudget.pausedUntil;
    EXPECT_GT(paused, sim().clock().uptime()) << "the lookup took more than 12 ms of Accessibility time";
    EXPECT_LE(paused - sim().clock().uptime(), 0.4);

    // During the pause the pointer's place alone decides.
    const auto tone = lightroom().developLabels().ink(lightroom().developLabels().text("AgDevelop/CameraRawPanel/Basic/Tone"));
    sim().windowServer().setPointerLocation(Point{tone->midX(), tone->midY()});
    monitor->updateHighlight(Point{tone->midX(), tone->midY()});
    EXPECT_EQ(monitor->currentHoverLabel, std::optional<std::string>("@Exposure2012")) << "no lookup while paused";
    sim().advance(0.1);
    EXPECT_FALSE(shown()) << "the pointer left by more than 5 points";

    lightroom().setLatency(0);
    sim().advance(0.5);
    move(onExposure);
    EXPECT_TRUE(shown());
    EXPECT_EQ(monitor->hoverBudget.pausedUntil, 0) << "a quick lookup lifts the pause";
}

TEST_F(ParameterHoverHighlightTest, AShiftClickOnTheHighlightedLabelFlashesIt) {
    plugin().writeSelection("3");
    move(onExposure);
    ASSERT_TRUE(shown());
    SessionEvent press = SessionEvent::mouse(Type::leftMouseDown, onExposure);
    press.setFlags(SessionEventFlags::shift);
    EXPECT_FALSE(sim().eventStream().inject(press).delivered);
    sim().advance(0.01);
    EXPECT_TRUE(shown());
    EXPECT_EQ(monitor->currentHoverLabel, std::optional<std::string>("@Exposure2012"));
    sim().advance(0.2);
    EXPECT_EQ(plugin().commands().back(), "sync:Exposure2012");
    EXPECT_TRUE(monitor->highlightView.isFlashing(sim().clock().uptime()));
    EXPECT_GT(monitor->highlightView.backgroundAlpha(sim().clock().uptime()), ParameterHighlightView::kRestingAlpha);
    // The plate is redrawn through the flash, and no longer once it is over.
    ASSERT_TRUE(monitor->highlightContent);
    EXPECT_NEAR(monitor->highlightContent->time(), sim().clock().uptime(), 1.0 / 60 + 1e-9);
    sim().advance(0.3);
    EXPECT_FALSE(monitor->highlightView.isFlashing(sim().clock().uptime()));
    const double drawnAt = monitor->highlightContent->time();
    sim().advance(0.5);
    EXPECT_EQ(monitor->highlightContent->time(), drawnAt);

    // Not with Reduce Motion, nor for a label that is not the highlighted one.
    sim().systemSettings().setReduceMotion(true);
    monitor->acknowledgeParameterClick("@Exposure2012", onExposure);
    EXPECT_FALSE(monitor->highlightView.isFlashing(sim().clock().uptime()));
    sim().systemSettings().setReduceMotion(false);
    monitor->acknowledgeParameterClick("@Contrast2012", onExposure);
    EXPECT_FALSE(monitor->highlightView.isFlashing(sim().clock().uptime()));
}

}  // namespace
}  // namespace kestrune
