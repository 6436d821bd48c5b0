/*
 * Checks the numbers and texts that style a row of the shortcut editor: fill and outline
 * opacities, column positions, row tints and the wording for a clash. Each function is static and
 * is called with plain values, so no window or shared state is involved and the order of the tests
 * does not matter. The cases mostly set several flags at once, which pins down which flag wins.
 */
#include "Kestrune/ShortcutEditor/AssignmentRowStyle.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using RowStyle = AssignmentRowStyle;
using Appearance = ShortcutRecorderAppearance;

TEST(AssignmentRowStyleTest, KeycapFillsAndOutlines) {
    struct Case {
        const char* name;
        RowStyle::Keycap keycap;
        double fill;
        double outline;
        bool shadow;
    };
    // Fill and outline are decided apart: "only shows a key" has the disabled fill of 0.032 yet
    // keeps the focused outline of 0.27. Recording outranks the last flag, so it gets 0.36 and no
    // shadow instead of 0.2 with one.
    const std::vector<Case> cases = {
        {"at rest", {}, 0.055, 0, false},
        {"hovered", {true, true, Appearance::idle, true, false, false}, 0.1, 0, false},
        {"hovering its clear button", {true, true, Appearance::idle, true, true, false}, 0.055, 0, false},
        {"focused", {true, true, Appearance::focused, true, false, false}, 0.13, 0.27, false},
        {"recording", {true, true, Appearance::recording, true, false, true}, 0.09, 0.36, false},
        {"disabled and hovered", {false, true, Appearance::idle, true, false, true}, 0.032, 0.2, true},
        {"only shows a key", {true, false, Appearance::focused, true, false, false}, 0.032, 0.27, false},
        {"recessed at rest", {true, true, Appearance::idle, false, false, true}, 0.055, 0.2, true},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RowStyle::keycapFill(c.keycap), c.fill) << c.name;
        EXPECT_DOUBLE_EQ(RowStyle::keycapOutline(c.keycap), c.outline) << c.name;
        EXPECT_EQ(RowStyle::keycapTopShadow(c.keycap), c.shadow) << c.name;
    }
}

TEST(AssignmentRowStyleTest, TextFieldFills) {
    // Disabled outranks focus and hover here. Further down, the fourth flag cancels the hover
    // fill, and the quiet field falls to 0.
    EXPECT_DOUBLE_EQ(RowStyle::textFieldFill({false, true, true, false, false}), 0.032);
    EXPECT_DOUBLE_EQ(RowStyle::textFieldFill({true, true, false, false, true}), 0.13) << "focused beats quiet";
    EXPECT_DOUBLE_EQ(RowStyle::textFieldFill({true, false, true, false, true}), 0.1);
    EXPECT_DOUBLE_EQ(RowStyle::textFieldFill({true, false, true, true, true}), 0);
    EXPECT_DOUBLE_EQ(RowStyle::textFieldFill({true, false, false, false, false}), 0.055);
}

TEST(AssignmentRowStyleTest, FixedColumnsKeepTheirWidthsAndGaps) {
    auto wide = RowStyle::columns(640);
    EXPECT_EQ(wide.lightroom, 114);
    EXPECT_EQ(wide.description, 236);
    EXPECT_EQ(wide.descriptionWidth, 640 - 236 - 24 - 86);
    EXPECT_EQ(wide.controls + RowStyle::kControlsColumn, 640);
    auto narrow = RowStyle::columns(100);
    // 100 - 236 - 24 - 86 is -246, so the width stops at 0, while the controls stay at 260, beyond
    // the row's own width.
    EXPECT_EQ(narrow.descriptionWidth, 0);
    EXPECT_EQ(narrow.controls, 236 + 24) << "the controls are never pushed over the fixed columns";
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST(AssignmentRowStyleTest, RowTintsAndTheClashBadgeTexts) {
    // The first flag outranks the second: with both set the tint is 0.06, not 0.04 or their sum.
    EXPECT_EQ(AssignmentRowStyle::rowTint(true, true), 0.06);
    EXPECT_EQ(AssignmentRowStyle::rowTint(false, true), 0.04);
    EXPECT_EQ(AssignmentRowStyle::rowTint(false, false), 0);
    EXPECT_EQ(AssignmentRowStyle::showMoreFill(true, true), 0.14);
    EXPECT_EQ(AssignmentRowStyle::showMoreFill(false, true), 0.09);
    EXPECT_EQ(AssignmentRowStyle::showMoreFill(false, false), 0.05);
    EXPECT_EQ(AssignmentRowStyle::clashToolTip("Remap \u2318D \u2192 \u2318F"),
              "This key is also used by \u201cRemap \u2318D \u2192 \u2318F\u201d. Neither works until one is changed. Click to resolve.");
    EXPECT_EQ(AssignmentRowStyle::clashAccessibilityHint("Crop"), "Also used by Crop");
}

}  // namespace
}  // namespace kestrune
