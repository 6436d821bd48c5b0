/*
 * Queries the window list and captures single windows through the platform, with the simulator
 * supplying windows, delays, failures, permission and system version. Answers arrive through
 * callbacks once virtual time has advanced, so each test asks, advances the clock and then looks
 * at what was stored. A failed request still answers, with an empty optional. Several tests reuse
 * one result variable, so that a failure must visibly clear the earlier success.
 */
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class SimulatedScreenCaptureTest : public testing::PlatformTest {
protected:
    SimulatedScreenCapture& capture() { return sim().screenCapture(); }
    // Returns the number the window server assigned, which the capture interface uses as an
    // unsigned window ID; hence the casts in the tests.
    int addWindow(int pid, int layer, Rect bounds) {
        SimulatedWindow window;
        window.ownerPID = pid;
        window.layer = layer;
        window.bounds = bounds;
        return sim().windowServer().addWindow(window);
    }
};

TEST_F(SimulatedScreenCaptureTest, ListsTheWindowsLaterOnTheMainLoopWithoutTheDesktop) {
    int desktop = addWindow(1, -2147483623, Rect(0, 0, 1512, 982));
    int lightroom = addWindow(700, 0, Rect(0, 38, 1440, 900));
    int palette = addWindow(700, 3, Rect(100, 100, 200, 200));
    capture().setLatency(0.2);
    std::optional<std::vector<ShareableWindow>> listed;
    bool answered = false;
    // The first argument leaves out the desktop window: with true two windows come back, with
    // false below all three.
    platform().screenCapture.shareableWindows(true, true, [&](auto windows) {
        answered = true;
        listed = std::move(windows);
    });
    // Stops just short of the 0.2 latency; the next 0.02 brings the total to 0.21 and lets the
    // answer through.
    sim().advance(0.19);
    EXPECT_FALSE(answered) << "the answer takes its latency";
    sim().advance(0.02);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(listed);
    std::vector<std::uint32_t> ids;
    for (const auto& window : *listed) ids.push_back(window.windowID);
    // The order is front to back: the palette on layer 3 precedes the main window on layer 0.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(palette), static_cast<std::uint32_t>(lightroom)}));
    EXPECT_EQ(listed->back(), (ShareableWindow{static_cast<std::uint32_t>(lightroom), 700, 0, Rect(0, 38, 1440, 900), true}));

    platform().screenCapture.shareableWindows(false, true, [&](auto windows) { listed = std::move(windows); });
    sim().advance(0.3);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 3u);
    // The desktop lies behind everything else and so comes last.
    EXPECT_EQ(listed->back().windowID, static_cast<std::uint32_t>(desktop));

    capture().setQueryFails(true);
    // The variable still holds the three windows from before, so it is empty afterwards only if
    // the callback ran and passed nothing.
    platform().screenCapture.shareableWindows(true, true, [&](auto windows) { listed = std::move(windows); });
    sim().advance(0.3);
    EXPECT_FALSE(listed);
}

TEST_F(SimulatedScreenCaptureTest, CapturesOneWindowAtTheAskedSizeOrFails) {
    int window = addWindow(700, 0, Rect(0, 38, 400, 300));
    // Asks for twice the window's 400 by 300 in each direction, so a picture at the window's own
    // size would fail the test.
    CaptureConfiguration configuration{800, 600, false, true};
    std::optional<CapturedImage> image;
    platform().screenCapture.captureWindow(static_cast<std::uint32_t>(window), configuration,
                                           [&](auto picture) { image = std::move(picture); });
    sim().advance(0.1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 800);
    EXPECT_EQ(image->height, 600);
    // Four bytes per pixel with no padding between rows: 800 * 600 * 4 is 1,920,000.
    EXPECT_EQ(image->bgra.size(), 800u * 600u * 4u);
    ASSERT_EQ(capture().captureRequests().size(), 1u);
    EXPECT_EQ(capture().captureRequests()[0].configuration.pixelWidth, 800);
    EXPECT_FALSE(capture().captureRequests()[0].configuration.showsCursor);

    platform().screenCapture.captureWindow(9999, configuration, [&](auto picture) { image = std::move(picture); });
    sim().advance(0.1);
    EXPECT_FALSE(image) << "no such window";

    // The window still exists, so this failure can only come from the switch.
    capture().setCaptureFails(true);
    platform().screenCapture.captureWindow(static_cast<std::uint32_t>(window), configuration,
                                           [&](auto picture) { image = std::move(picture); });
    sim().advance(0.1);
    EXPECT_FALSE(image);
}

TEST_F(SimulatedScreenCaptureTest, PermissionAndSystemVersionAreSwitches) {
    EXPECT_FALSE(platform().screenCapture.preflightPermission()) << "not granted on a fresh session";
    capture().setPermission(true);
    EXPECT_TRUE(platform().screenCapture.preflightPermission());
    EXPECT_TRUE(platform().screenCapture.operatingSystemVersion().atLeast(14));
    capture().setOperatingSystemVersion({13, 6, 1});
    EXPECT_FALSE(platform().screenCapture.operatingSystemVersion().atLeast(14));
    EXPECT_TRUE((OperatingSystemVersion{14, 0, 0}.atLeast(14, 0)));
    // The major number decides first: 13.9 is below 14.0 although its minor number is larger.
    EXPECT_FALSE((OperatingSystemVersion{13, 9, 0}.atLeast(14, 0)));
}

}  // namespace
}  // namespace kestrune
