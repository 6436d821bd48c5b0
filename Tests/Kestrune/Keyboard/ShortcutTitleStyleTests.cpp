/*
 * Runs two stateless text functions over tables of titles and expected results. The first,
 * display, tidies a whole title. The second, split, takes a module remark in parentheses off the
 * end, turns it into a short label and returns the remaining title in the same tidy form. Rows
 * whose input and output are equal matter as much as the others, since they mark where a rewrite
 * must not apply.
 */
#include "Kestrune/Keyboard/ShortcutTitleStyle.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using ShortcutTitleStyleTest = testing::PlatformTest;

TEST_F(ShortcutTitleStyleTest, DisplaysTitlesInTheirTidyForm) {
    // The article goes in only when a capitalised name follows "Select" and " tool" comes after
    // it, so "Select multiple Brush tool" stays as it is. "Select the Crop tool" is also
    // unchanged, which keeps a tidied title from gaining a second "the".
    const std::pair<std::string, std::string> cases[] = {
        {"  Show Clipping \n", "Show Clipping"},
        {"Rotate   photo  right", "Rotate photo right"},
        {"Show in Explorer/Finder", "Show in Finder"},
        {"Move to Recycling Bin (Windows) or Trash (macOS)", "Move to Trash"},
        {"Delete to Recycle Bin (Windows) or Trash (macOS)", "Delete to Trash"},
        {"Open advance settings", "Open advanced settings"},
        {"Show / Hide Toolbar", "Show/hide Toolbar"},
        {"Always/Never Show", "Always/never Show"},
        {"Hide/Show", "Hide/show"},
        {"Panel Show/Hide", "Panel Show/Hide"},           // only at the start
        {"Show/HIDE panel", "Show/HIDE panel"},           // a capital needs lower-case letters after it
        {"Show/Hide/Open", "Show/hide/Open"},             // only the first match
        {"Select the Crop tool", "Select the Crop tool"},
        {"Select Crop tool", "Select the Crop tool"},
        {"Select Spot Removal tool (in Develop)", "Select the Spot Removal tool (in Develop)"},
        {"Select Graduated Filter tool or tool", "Select the Graduated Filter tool or tool"},  // shortest " tool"
        {"Select all photos", "Select all photos"},
        {"Select multiple Brush tool", "Select multiple Brush tool"},
        {"Select Brush (large) tool", "Select Brush (large) tool"},  // no parentheses in the name
        {"Select Crop", "Select Crop"},
        {"select Crop tool", "select Crop tool"},  // case-sensitive
        {"Select crop tool", "Select crop tool"},
        {"", ""},
    };
    for (const auto& [title, expected] : cases) EXPECT_EQ(ShortcutTitleStyle::display(title), expected) << title;
}

TEST_F(ShortcutTitleStyleTest, SplitsATrailingModuleRemarkIntoItsLabel) {
    using Parts = ShortcutTitleStyle::Parts;
    const std::pair<std::string, Parts> cases[] = {
        {"Select Crop tool (from any module)", {"Select the Crop tool", "Any module"}},
        {"Copy settings (Library and Develop module only)", {"Copy settings", "Library \u00B7 Develop"}},
        {"Add to quick collection (in Library module)", {"Add to quick collection", "Library"}},
        {"Rotate (in Library, Slideshow, Print, and Web modules)", {"Rotate", "Library \u00B7 Slideshow \u00B7 Print \u00B7 Web"}},
        {"Next photo   (also works in the Library module when a photo is selected)", {"Next photo", "Develop \u00B7 Library"}},
        {"Copy (in Library module) settings", {"Copy (in Library module) settings", std::nullopt}},  // not at the end
        {"(from any module)", {"(from any module)", std::nullopt}},                                  // no space before
        {"Copy(from any module)", {"Copy(from any module)", std::nullopt}},
        {"Show Clipping", {"Show Clipping", std::nullopt}},
    };
    for (const auto& [title, expected] : cases) EXPECT_EQ(ShortcutTitleStyle::split(title), expected) << title;
}

}  // namespace
}  // namespace kestrune
