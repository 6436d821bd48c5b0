/*
 * Checks panels and windows as the window server reports them. A panel made through the platform
 * is ordered in and out, then dragged with a simulated pointer, while the tests compare its frame,
 * its window number and its entries in the window lists. Panel frames count from the bottom left
 * and listed windows from the top left, so heights are converted between the two. A separate test
 * opens, closes and restarts the simulated Lightroom to see which windows its process owns.
 */
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class SimulatedPanelsTest : public testing::PlatformTest {
protected:
    // The panel comes back not yet shown; a test must order it front before it has a window number
    // to look up.
    std::shared_ptr<Panel> makePanel() {
        PanelSettings settings;
        settings.title = "Widget";
        settings.level = 4;
        return platform().panels.makePanel(Rect(100, 200, 66, 56), settings);
    }
    // Returns a copy of the entry, or nothing when no own window has that number.
    std::optional<OwnWindow> ownWindow(int number) {
        for (const auto& window : platform().windowServer.ownWindows()) {
            if (window.number == number) return window;
        }
        return std::nullopt;
    }
};

TEST_F(SimulatedPanelsTest, AVisiblePanelIsOneOfTheApplicationsWindowsInTheListsCoordinates) {
    auto panel = makePanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowNumber(), 0);
    panel->orderFrontRegardless();
    ASSERT_NE(panel->windowNumber(), 0);
    auto window = ownWindow(panel->windowNumber());
    ASSERT_TRUE(window);
    // The default display is 982 high: bottom-left y 200 + 56 is 726 from the top.
    EXPECT_EQ(window->frame, Rect(100, 726, 66, 56));
    EXPECT_EQ(window->level, 4);
    EXPECT_EQ(window->title, "Widget");
    auto list = platform().windowServer.onScreenWindowList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);
    panel->orderOut();
    EXPECT_TRUE(platform().windowServer.onScreenWindowList()->empty());
    // Accepts either outcome of ordering out: the window is gone from the list, or it is still
    // there but not visible. The has_value check comes first so that an absent entry is never
    // dereferenced.
    EXPECT_FALSE(ownWindow(panel->windowNumber()).has_value() && ownWindow(panel->windowNumber())->visible);
}

TEST_F(SimulatedPanelsTest, TheDragLoopFollowsThePointerUntilTheButtonIsReleased) {
    auto panel = makePanel();
    panel->orderFrontRegardless();
    std::vector<Point> moves;
    panel->setMoveHandler([&] { moves.push_back(panel->frame().origin); });
    int released = 0;

    auto& pointer = sim().panels();
    // The press lands 10 right of and 30 above the panel's origin (100, 200), and the drag keeps
    // that offset: pointer (120, 230) gives origin (110, 200), and (150, 180) gives (140, 150).
    pointer.mouseDown(Point{110, 230});
    panel->performDrag([&] { ++released; });
    // performDrag returns while the drag is still going on; the moves follow from later pointer
    // events.
    EXPECT_TRUE(pointer.isDragging());
    pointer.mouseDragged(Point{120, 230});
    pointer.mouseDragged(Point{150, 180});
    EXPECT_EQ(released, 0);
    pointer.mouseUp();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(moves, (std::vector<Point>{{110, 200}, {140, 150}}));
    pointer.mouseDragged(Point{300, 300});  // no loop after the release
    EXPECT_EQ(panel->frame().origin, (Point{140, 150}));
    EXPECT_EQ(platform().windowServer.pressedMouseButtons(), 0u);

    // Without a pressed button, or on a panel that may not move, the loop ends at once.
    panel->performDrag([&] { ++released; });
    EXPECT_EQ(released, 2);
    auto settings = panel->settings();
    // The button is held in the next attempt, so only this setting can end the loop at once.
    settings.movable = false;
    panel->apply(settings);
    pointer.mouseDown(Point{150, 180});
    panel->performDrag([&] { ++released; });
    EXPECT_EQ(released, 3);
    EXPECT_FALSE(pointer.isDragging());
    pointer.mouseUp();
}

// Builds its own simulator instead of using the fixture, as it needs no platform side.
TEST(SimulatedLightroomWindowsTest, MoreWindowsJoinTheListAndARestartIsANewProcess) {
    SimulatedPlatform sim;
    auto& lightroom = sim.lightroom();
    lightroom.install();
    // Window number 0 means that nothing was opened.
    EXPECT_EQ(lightroom.openWindow(Rect(0, 0, 800, 600), "Secondary"), 0) << "not running";
    lightroom.start();
    int first = lightroom.pid();
    int secondary = lightroom.openWindow(Rect(1512, 40, 1200, 800), "Secondary Display");
    auto entry = sim.windowServer().window(secondary);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->ownerPID, first);
    EXPECT_EQ(entry->bounds, Rect(1512, 40, 1200, 800));
    lightroom.closeWindow(secondary);
    EXPECT_FALSE(sim.windowServer().window(secondary));

    // Left open on purpose, so that the restart has an extra window of the old process to remove.
    lightroom.openWindow(Rect(10, 10, 200, 100), "Palette", 3);
    lightroom.restart();
    EXPECT_NE(lightroom.pid(), first);
    auto list = sim.windowServer().onScreenWindowList();
    ASSERT_TRUE(list);
    for (const auto& window : *list) {
        // The list holds property list values, so the old process number is widened to the 64-bit
        // integer form before comparing.
        EXPECT_NE(window.dictionaryValue()->at(WindowListKey::ownerPID), PlistValue(std::int64_t{first}));
    }
}

}  // namespace
}  // namespace kestrune
