/*
 * Checks the arithmetic that places a hint. The mouse picks the screen, the one-line width gives
 * the panel's width, the wrapped text gives its height, and the visible frame gives its position.
 * Heights count upwards, so the panel's y is its lower edge and 26 points stay free above y plus
 * height.
 */
#include "Kestrune/Interface/TopHintLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

const HintScreen kMain{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
const HintScreen kRight{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}};

TopHintLayout::Input input(double width, double mouseX, double mouseY, double lineHeight = 16) {
    TopHintLayout::Input in;
    in.screens = {kMain, kRight};
    in.mainScreen = kMain;
    in.mouseX = mouseX;
    in.mouseY = mouseY;
    in.oneLineWidth = width;
    // One line per `width` points of text: a crude wrap that is enough to see growth.
    in.wrappedHeight = [width, lineHeight](double wrap) { return std::ceil(width / wrap) * lineHeight; };
    return in;
}

TEST(TopHintLayoutTest, ShortTextIsCentredUnderTheTopOfTheScreenWithTheMouse) {
    auto layout = TopHintLayout::compute(input(200, 100, 100));
    ASSERT_TRUE(layout);
    // 200 of text and 40 of margin make 240, and 720 - 120 puts the left edge at 600. One line of
    // 16 with 22 of padding would make only 38, so 42 is the minimum height.
    EXPECT_EQ(layout->panel.width, 240);
    EXPECT_EQ(layout->panel.x, 600);
    EXPECT_EQ(layout->panel.height, 42);
    EXPECT_EQ(layout->panel.y, 875 - 26 - 42);
    EXPECT_EQ(layout->label, (HintRect{16, 11, 208, 20}));
}

TEST(TopHintLayoutTest, TheScreenUnderTheMouseWinsOverTheMainScreen) {
    auto layout = TopHintLayout::compute(input(199.2, 2000, 500));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->panel.width, 240);  // the one-line width is rounded up
    EXPECT_EQ(layout->panel.x, 1440 + 960 - 120);
    EXPECT_EQ(layout->panel.y, 1055 - 26 - 42);
}

TEST(TopHintLayoutTest, LongTextWrapsInsideTheWidestPanel) {
    auto layout = TopHintLayout::compute(input(5000, 100, 100));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->panel.width, 1440 - 48);
    // 5000 points wrapped at 1352 need four lines of 16.
    EXPECT_EQ(layout->panel.height, 4 * 16 + 22);
}

TEST(TopHintLayoutTest, TinyScreensKeepAMinimumWidthAndHugeTextIsCapped) {
    TopHintLayout::Input in = input(100000, 10, 10);
    in.screens = {{{0, 0, 100, 100}, {0, 0, 100, 100}}};
    in.wrappedHeight = [](double) { return 50000.0; };
    auto layout = TopHintLayout::compute(in);
    ASSERT_TRUE(layout);
    // 100 - 48 would leave 52, so the minimum of 80 applies. The height stops at 1000 of text plus
    // 22, although the callback reports 50000.
    EXPECT_EQ(layout->panel.width, 80);
    EXPECT_EQ(layout->panel.height, 1022);
}

TEST(TopHintLayoutTest, MouseOffEveryScreenFallsBackToMainOrNothing) {
    // This point lies on neither screen, so the main screen decides and gives the same 600 as
    // above.
    auto in = input(200, -500, -500);
    auto layout = TopHintLayout::compute(in);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->panel.x, 600);
    in.mainScreen.reset();
    EXPECT_FALSE(TopHintLayout::compute(in));
}

}  // namespace
}  // namespace kestrune
