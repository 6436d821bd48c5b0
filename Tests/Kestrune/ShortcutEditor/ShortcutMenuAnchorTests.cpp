/*
 * Checks where a menu opens relative to its control, and that the single item of the "more" menu
 * calls back only after a choice. The anchor asks a callback for the control's frame, and an empty
 * result means there is no window to open in.
 */
#include "Kestrune/ShortcutEditor/ShortcutMenuAnchor.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class MenuAnchorTest : public testing::PlatformTest {};

TEST_F(MenuAnchorTest, MenusOpenBelowTheControlFlushWithEitherEdge) {
    std::optional<Rect> frame;
    ShortcutMenuAnchor anchor{[&frame] { return frame; }};
    EXPECT_FALSE(anchor.menuLocation());
    EXPECT_FALSE(anchor.popUp(std::make_shared<Menu>())) << "no window, no menu";
    EXPECT_TRUE(sim().menus().popUps().empty());

    frame = Rect(300, 500, 28, 28);
    // The y axis points up here: the menu starts 4 below the frame's bottom edge, 500 - 4 = 496.
    EXPECT_EQ(anchor.menuLocation(), (Point{300, 496}));
    // Flush with the right edge, the menu's width is taken from that edge: 300 + 28 - 200 = 128.
    EXPECT_EQ(anchor.menuLocation(true, 200), (Point{128, 496}));
}

TEST_F(MenuAnchorTest, TheResetItemRunsOnceOnTheNextTurn) {
    int resets = 0;
    auto menu = ShortcutMoreButton::makeMenu([&resets] { ++resets; });
    ShortcutMenuAnchor anchor{[] { return std::optional<Rect>(Rect(10, 10, 28, 28)); }};
    ASSERT_TRUE(anchor.popUp(menu, true, 180));
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].title, "Reset Keyboard Shortcuts\u2026");
    EXPECT_TRUE(menu->isItemEnabled(menu->items[0]));
    EXPECT_TRUE(sim().menus().choose(*menu, "Reset Keyboard Shortcuts\u2026"));
    EXPECT_EQ(resets, 0) << "not inside the menu's handling";
    sim().settle();
    EXPECT_EQ(resets, 1);

    auto dismissed = ShortcutMoreButton::makeMenu([&resets] { ++resets; });
    ASSERT_TRUE(anchor.popUp(dismissed, true, 180));
    EXPECT_TRUE(sim().menus().close(*dismissed));
    sim().settle();
    EXPECT_EQ(resets, 1) << "closing without a choice calls nothing";
}

}  // namespace
}  // namespace kestrune
