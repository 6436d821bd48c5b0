/*
 * Checks the table of tour cards, the runs made from it and the placement of a card beside a
 * widget. A run copies its cards from the table and leaves out the Develop card when Develop is
 * already open, which shifts the index of the cards that follow. Links in the card texts name a
 * picture by its ID, and location() turns that picture into a card and a variant within the run.
 * Placement is plain geometry and needs no window.
 */
#include "Kestrune/Tour/FirstStartTour.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kestrune {
namespace {

using Picture = FirstStartTour::Picture;

TEST(FirstStartTourTest, TheTableHasNineCardsAndEveryPictureOnce) {
    const auto& steps = FirstStartTour::steps();
    std::vector<std::string> titles;
    std::set<Picture> pictures;
    int variants = 0;
    for (const auto& step : steps) {
        titles.push_back(step.title);
        EXPECT_EQ(step.startVariant, 0);
        EXPECT_FALSE(step.variants.empty());
        for (const auto& variant : step.variants) {
            pictures.insert(variant.picture);
            ++variants;
            // A picker segment needs a label and a symbol; a lone variant has neither.
            EXPECT_EQ(variant.label.has_value(), step.variants.size() > 1) << step.title;
            EXPECT_EQ(variant.symbol.has_value(), step.variants.size() > 1) << step.title;
        }
        // Comparing the two truth values checks both directions: Quick Edit must have a note, and
        // no other card may have one.
        EXPECT_EQ(step.note.has_value(), step.title == "Quick Edit");
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Kestrune works in Develop", "Change a setting in Lightroom",
                                                "Copy to other photos", "Move it where you like",
                                                "Right-click for the menu", "Edit many photos at once", "Quick Edit",
                                                "Set your own keys", "The Kestrune icon"}));
    EXPECT_EQ(variants, 16);
    // There are as many different pictures as variants, so no picture is used twice and location()
    // has one answer for each.
    EXPECT_EQ(pictures.size(), 16u);
    EXPECT_EQ(FirstStartTour::developStep(), steps.front());
    // The escaped bytes are the UTF-8 form of the Option key sign. Tokens in braces are still
    // unexpanded in the table; TourBodyText replaces them when the text is built.
    EXPECT_EQ(steps[2].variants[1].body,
              "Hold \xE2\x8C\xA5 and click {mouse-left} the widget: every setting of this photo is copied, not only the "
              "ones you changed. Your {go-exclusions-list:exclusions} still apply.");
    EXPECT_EQ(steps[6].note, "Choose the keys in Settings, Quick Edit.");
}

TEST(FirstStartTourTest, ARunLeavesOutDevelopWhenItIsOpenAndFindsPicturesInIt) {
    FirstStartTour eight(true);
    FirstStartTour nine(false);
    ASSERT_EQ(eight.cards.size(), 8u);
    ASSERT_EQ(nine.cards.size(), 9u);
    EXPECT_EQ(eight.cards.front().title, "Change a setting in Lightroom");
    EXPECT_EQ(nine.cards.front().title, "Kestrune works in Develop");
    EXPECT_EQ(nine.index, 0);
    EXPECT_EQ(nine.variantStart, 0);

    using Found = std::optional<std::pair<int, int>>;
    // A pair holds the card index and the variant index. Without the Develop card the later cards
    // move up by one: the menu bar picture is on card 7 of eight and on card 8 of nine. The
    // Develop picture has no place in the shorter run.
    const std::vector<std::tuple<Picture, Found, Found>> table = {
        {Picture::exclusionsList, std::pair{0, 1}, std::pair{1, 1}},
        {Picture::exclusionsMenu, std::pair{3, 0}, std::pair{4, 0}},
        {Picture::autoExposure, std::pair{3, 1}, std::pair{4, 1}},
        {Picture::develop, std::nullopt, std::pair{0, 0}},
        {Picture::menuBar, std::pair{7, 0}, std::pair{8, 0}},
    };
    for (const auto& [picture, inEight, inNine] : table) {
        EXPECT_EQ(eight.location(picture), inEight) << int(picture);
        EXPECT_EQ(nine.location(picture), inNine) << int(picture);
    }
}

// Case and spaces count, and being a picture is not enough: "develop" names one in the table, yet
// it is not a link ID.
TEST(FirstStartTourTest, LinkIDsAreMatchedExactly) {
    EXPECT_EQ(FirstStartTour::picture("exclusions-list"), Picture::exclusionsList);
    EXPECT_EQ(FirstStartTour::picture("exclusions-menu"), Picture::exclusionsMenu);
    EXPECT_EQ(FirstStartTour::picture("auto-exposure"), Picture::autoExposure);
    for (const char* unknown : {"exclusions", "Exclusions-List", "", "auto-exposure ", "develop"}) {
        EXPECT_EQ(FirstStartTour::picture(unknown), std::nullopt) << unknown;
    }
}

TEST(TourPlacementTest, TheCardGoesLeftRightOrBelowAndStaysOnScreen) {
    const Size card{320, 400};
    struct Case {
        std::string name;
        Rect widget;
        Rect screen;
        Point origin;
    };
    const Rect wide(0, 0, 1440, 900);
    const Rect narrow(0, 0, 600, 900);
    // The y axis points up, so "below" means a smaller y. First case: left would be 100 - 14 - 320
    // = -234, so the card goes right, at 100 + 60 + 14 = 174, centred on the widget at 420 - 200 =
    // 220. Third case: neither side fits, so it is centred at 300 - 160 = 140 with its top 14
    // under the widget, 600 - 14 - 400 = 186. A y under 12 is lifted to 12. In the last case the
    // right margin wins over the left, giving x = -32.
    const std::vector<Case> cases = {
        {"no room on the left: right", Rect(100, 400, 60, 40), wide, {174, 220}},
        {"left, lifted to the margin", Rect(1300, 30, 60, 40), wide, {966, 12}},
        {"no room on either side: below", Rect(250, 600, 100, 40), narrow, {140, 186}},
        {"below, lifted to the margin", Rect(250, 400, 100, 40), narrow, {140, 12}},
        {"a screen narrower than the card", Rect(50, 400, 100, 40), Rect(0, 0, 300, 900), {300 - 320 - 12, 12}},
    };
    for (const auto& c : cases) {
        const Rect frame = TourPlacement::frame(card, c.widget, c.screen, 14);
        EXPECT_DOUBLE_EQ(frame.origin.x, c.origin.x) << c.name;
        EXPECT_DOUBLE_EQ(frame.origin.y, c.origin.y) << c.name;
        EXPECT_EQ(frame.size, card) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
