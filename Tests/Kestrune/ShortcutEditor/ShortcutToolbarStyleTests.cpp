/*
 * Checks the functions that turn a toolbar control's state into its look: label colour, fill
 * strengths, opacity and sizes. They depend on their arguments alone, so these are plain tests
 * with no fixture, window or platform.
 */
#include "Kestrune/ShortcutEditor/ShortcutToolbarStyle.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using ToolbarStyle = ShortcutToolbarStyle;
using ToolbarLabel = ToolbarStyle::Label;

TEST(ShortcutToolbarStyleTest, RoundButtons) {
    // The first four flags go in and the rest is expected back. In every row at most one of the
    // neutral and blue fills is above zero.
    struct Case {
        bool active, pressed, hot, enabled;
        ToolbarLabel label;
        double neutral, blue, opacity;
    };
    // Active buttons are blue with a white label, and pressing outranks hovering: 0.82 with both,
    // 0.94 for hover alone. Inactive ones use the neutral fill, and their label turns primary only
    // under the pointer, so a press without hover stays secondary.
    const std::vector<Case> cases = {
        {true, true, true, true, ToolbarLabel::white, 0, 0.82, 1},
        {true, false, true, true, ToolbarLabel::white, 0, 0.94, 1},
        {true, false, false, true, ToolbarLabel::white, 0, 1.0, 1},
        {false, true, false, true, ToolbarLabel::secondary, 0.17, 0, 1},
        {false, true, true, true, ToolbarLabel::primary, 0.17, 0, 1},
        {false, false, true, true, ToolbarLabel::primary, 0.13, 0, 1},
        {false, false, false, true, ToolbarLabel::secondary, 0.05, 0, 1},
        // A disabled undo button: neither hover nor press changes it.
        {false, true, true, false, ToolbarLabel::secondary, 0.05, 0, 0.4},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto style = ToolbarStyle::round(c.active, c.pressed, c.hot, c.enabled);
        // The index, counted from 0, is what tells the rows apart in a failure message.
        EXPECT_EQ(style.label, c.label) << i;
        EXPECT_DOUBLE_EQ(style.neutral, c.neutral) << i;
        EXPECT_DOUBLE_EQ(style.blue, c.blue) << i;
        EXPECT_DOUBLE_EQ(style.opacity, c.opacity) << i;
    }
}

TEST(ShortcutToolbarStyleTest, MiniIconAndModeSegments) {
    // The second flag outranks the third: with both set the result is 0.26, not the 0.2 of the
    // third alone.
    EXPECT_DOUBLE_EQ(ToolbarStyle::miniIcon(true, true, true).background, 0.26);
    EXPECT_DOUBLE_EQ(ToolbarStyle::miniIcon(true, false, true).background, 0.2);
    EXPECT_DOUBLE_EQ(ToolbarStyle::miniIcon(true, false, false).background, 0.14);
    EXPECT_EQ(ToolbarStyle::miniIcon(true, false, false).label, ToolbarLabel::accent);
    // The second flag strengthens the background to 0.16 but leaves the label secondary.
    EXPECT_EQ(ToolbarStyle::miniIcon(false, true, false).label, ToolbarLabel::secondary);
    EXPECT_DOUBLE_EQ(ToolbarStyle::miniIcon(false, true, false).background, 0.16);
    EXPECT_DOUBLE_EQ(ToolbarStyle::miniIcon(false, false, true).background, 0.1);
    EXPECT_DOUBLE_EQ(ToolbarStyle::miniIcon(false, false, false).background, 0);

    // Both of the other flags are set here, yet the fill stays 0, where an unselected segment gets
    // 0.12.
    auto selected = ToolbarStyle::mode(true, true, true);
    EXPECT_TRUE(selected.raised);
    EXPECT_DOUBLE_EQ(selected.fill, 0) << "a selected segment keeps its raised look";
    EXPECT_DOUBLE_EQ(ToolbarStyle::mode(false, false, true).fill, 0.07);
    EXPECT_DOUBLE_EQ(ToolbarStyle::mode(false, true, true).fill, 0.12);
    EXPECT_EQ(ToolbarStyle::mode(false, false, false).label, ToolbarLabel::secondary);
}

TEST(ShortcutToolbarStyleTest, SearchBoxAndPanel) {
    // The width is held between 230 and 290: 100 is raised to 230, 250 passes through and 900 is
    // cut to 290.
    EXPECT_EQ(ToolbarStyle::searchWidth(100), 230);
    EXPECT_EQ(ToolbarStyle::searchWidth(250), 250);
    EXPECT_EQ(ToolbarStyle::searchWidth(900), 290);
    EXPECT_EQ(ToolbarStyle::searchPlaceholder(false), "Search by key or command\u2026");
    EXPECT_EQ(ToolbarStyle::searchPlaceholder(true), "Press a key combination\u2026");
    EXPECT_EQ(std::string(ToolbarStyle::kCaptureToolTip), "Search by pressing a key combination (or press \u2318 + a key while typing here)");
    // Both results are 1 divided by the argument, so doubling it halves the line.
    EXPECT_DOUBLE_EQ(ToolbarStyle::borderWidth(2), 0.5);
    EXPECT_DOUBLE_EQ(ToolbarStyle::borderWidth(1), 1);
}

}  // namespace
}  // namespace kestrune
