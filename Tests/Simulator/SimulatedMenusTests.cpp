/*
 * Drives menus the way a user would, by opening a status item's menu, choosing entries and closing
 * pop-ups, and checks what the application sees. The fixture writes tracking notifications and
 * item actions into one shared list, so a test can compare their relative order. Menus are opened
 * either through the platform or directly in the simulator, and closing one must end the run
 * loop's tracking mode once no other menu is open. The simulator's clock is advanced by hand to
 * show which timers keep running meanwhile.
 */
#include "Support/PlatformTest.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

using ::testing::ElementsAre;

class SimulatedMenusTest : public testing::PlatformTest {
protected:
    // Subscribes before a test opens anything, so the first begin notification is recorded too.
    // Delivery on the posting thread adds each entry during the post, which keeps the list in true
    // order with the actions' own entries.
    SimulatedMenusTest() {
        for (const char* name : {kMenuDidBeginTrackingNotification, kMenuDidEndTrackingNotification}) {
            observers.push_back(platform().notifications.addObserver(
                name, nullptr, DeliveryQueue::postingThread, [this](const Notification& notification) {
                    bool begin = notification.name == kMenuDidBeginTrackingNotification;
                    events.push_back(std::string(begin ? "begin " : "end ") +
                                     (notification.object == menu.get() ? "menu" : "other"));
                }));
        }
        // Tests choose by position: 0 is First, 1 the separator, 2 Hidden, 3 Disabled. Reordering
        // these breaks the indices used below.
        menu->items = {item("First", [this] { events.push_back("first"); }), separator(),
                       item("Hidden", [this] { events.push_back("hidden"); }), item("Disabled", [] {})};
        menu->items[2].hidden = true;
        menu->items[3].enabled = false;
        menu->autoenablesItems = false;
    }
    static MenuItem item(const std::string& title, std::function<void()> perform) {
        MenuItem entry;
        entry.title = title;
        entry.perform = std::move(perform);
        return entry;
    }
    static MenuItem separator() {
        MenuItem entry;
        entry.separator = true;
        return entry;
    }
    std::shared_ptr<Menu> menu = std::make_shared<Menu>();
    std::vector<std::string> events;
    // Declared last and so destroyed first: the handlers reach the menu and the event list through
    // this fixture.
    std::vector<ObserverHandle> observers;
};

TEST_F(SimulatedMenusTest, AStatusItemOpensItsMenuAndChoosingClosesItBeforeTheActionRuns) {
    auto item = platform().statusBar.addStatusItem(StatusBar::kSquareLength);
    item->setMenu(menu);
    auto& menus = sim().menus();
    ASSERT_TRUE(menus.clickStatusItem(*item));
    EXPECT_TRUE(sim().runLoop().menuTracking());
    EXPECT_FALSE(menus.choose(*menu, 2)) << "hidden";
    EXPECT_FALSE(menus.choose(*menu, 3)) << "disabled";
    EXPECT_FALSE(menus.choose(*menu, 1)) << "separator";
    EXPECT_TRUE(menus.isOpen(*menu));
    // Tracking must end before the action runs, hence "end menu" ahead of "first" in the list.
    ASSERT_TRUE(menus.choose(*menu, "First"));
    EXPECT_THAT(events, ElementsAre("begin menu", "end menu", "first"));
    EXPECT_FALSE(sim().runLoop().menuTracking());

    // A hidden item opens nothing.
    item->setVisible(false);
    EXPECT_FALSE(menus.clickStatusItem(*item));
}

TEST_F(SimulatedMenusTest, PopUpsAnswerAtOnceAndReportTheirClosingHoweverTheyClose) {
    int closed = 0;
    platform().menus.popUp(menu, Point{100, 200}, [&] { ++closed; });
    auto& menus = sim().menus();
    ASSERT_EQ(menus.popUps().size(), 1u);
    EXPECT_EQ(menus.popUps().back().location, (Point{100, 200}));
    // popUp has already returned with the menu still up; the callback belongs to the closing, not
    // to the call.
    EXPECT_EQ(closed, 0);
    // While it is open, default-mode timers wait and common-mode timers fire.
    int defaultFires = 0, commonFires = 0;
    auto quiet = platform().mainLoop.scheduleTimer(0.1, true, RunLoopMode::defaultMode, [&] { ++defaultFires; });
    auto busy = platform().mainLoop.scheduleTimer(0.1, true, RunLoopMode::common, [&] { ++commonFires; });
    // Firing at 0.1, 0.2, 0.3, 0.4 and 0.5 makes five; the extra 0.05 keeps the end of the step
    // clear of a sixth.
    sim().advance(0.55);
    EXPECT_EQ(defaultFires, 0);
    EXPECT_EQ(commonFires, 5);
    platform().menus.cancelTracking(*menu);
    EXPECT_EQ(closed, 1);
    sim().advance(0.1);
    // Only a lower bound, so the test doesn't fix how many of the withheld fires are made up.
    EXPECT_GE(defaultFires, 1);
    quiet->cancel();
    busy->cancel();

    platform().menus.popUp(menu, Point{}, [&] { ++closed; });
    // This time the simulator closes the menu instead of cancelTracking, and the same callback
    // must count it.
    menus.close(*menu);
    EXPECT_EQ(closed, 2);
    EXPECT_THAT(events, ElementsAre("begin menu", "end menu", "begin menu", "end menu"));
    platform().menus.cancelTracking(*menu);  // closing a closed menu does nothing
    EXPECT_EQ(closed, 2);
}

TEST_F(SimulatedMenusTest, TrackingLastsUntilTheLastOpenMenuCloses) {
    auto other = std::make_shared<Menu>();
    auto& menus = sim().menus();
    menus.open(menu);
    menus.open(other);
    // One of two menus closes here, so tracking must go on for the other.
    menus.close(*menu);
    EXPECT_TRUE(sim().runLoop().menuTracking());
    menus.close(*other);
    EXPECT_FALSE(sim().runLoop().menuTracking());
}

}  // namespace
}  // namespace kestrune
