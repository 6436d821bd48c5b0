/*
 * Checks how command groups on the shortcut page open, close and grow, and how spare scroll room
 * shrinks. The fixture shows a model and lets its start-up work finish; the group tests then press
 * headers and step the simulated clock, reading open, fading and busy together as one state.
 * Unless motion is reduced, a press marks the model busy and a timed finish step releases it. The
 * scroll room test needs no clock and calls trim directly.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"

#include <cmath>

namespace kestrune {
namespace {

class GroupToggleTest : public testing::KeyboardTest {
protected:
    GroupToggleTest() {
        model = KeyboardAssignmentsModel::make("", true);
        model->pageShown();
        sim().settle();
        model->resignRecorderFocus = [this] { ++focusDrops; };
    }
    // (open, fading, busy) of the group.
    std::tuple<bool, bool, bool> state(CommandGroup group) const {
        return {model->expandedGroups.get().count(group) > 0, model->fadingGroup.get() == group, model->groupBusy.get()};
    }
    std::shared_ptr<KeyboardAssignmentsModel> model;
    int focusDrops = 0;
};

TEST_F(GroupToggleTest, OpeningFadesInOnTheNextTurnAndEndsAfterThirtyOneHundredths) {
    const auto group = CommandGroup::library;
    const std::string title = "Library";
    model->selectedRow = "command:x";
    model->toggleGroup(group, "command:first");
    EXPECT_EQ(state(group), std::make_tuple(true, true, true)) << "rows in at opacity 0";
    EXPECT_FALSE(model->selectedRow.get());
    // Opacity is looked up by group title: the fading group's title gives 0, while another title,
    // or none, stays at 1.
    EXPECT_EQ(model->fadeOpacity(title), 0);
    EXPECT_EQ(model->fadeOpacity("Develop"), 1);
    EXPECT_EQ(model->fadeOpacity(std::nullopt), 1);
    EXPECT_TRUE(model->headerExpanded(group));
    EXPECT_FALSE(model->headerLit(group));
    // Moving the clock by zero runs the work queued for the next turn without using up any of the
    // animation time.
    sim().advance(0.0);
    EXPECT_EQ(state(group), std::make_tuple(true, false, true)) << "fading in";
    EXPECT_TRUE(model->headerLit(group));
    model->toggleGroup(group, std::nullopt);
    EXPECT_EQ(state(group), std::make_tuple(true, false, true)) << "a press while busy is ignored";
    sim().advance(0.30);
    EXPECT_TRUE(model->groupBusy.get());
    EXPECT_EQ(focusDrops, 0);
    // 0.30 + 0.011 = 0.311 s, just past the 0.31 s at which the finish step runs.
    sim().advance(0.011);
    EXPECT_EQ(state(group), std::make_tuple(true, false, false));
    EXPECT_EQ(focusDrops, 1) << "the finish step drops a recorder's focus";
    EXPECT_EQ(model->headerAccessibilityValue(group), "Expanded");
}

TEST_F(GroupToggleTest, ClosingKeepsTheRowsWhileTheyFadeAndReservesRoom) {
    const auto group = CommandGroup::kestrune;
    model->toggleGroup(group, std::nullopt);
    // A full second takes the opening past its finish step; while the model is busy, the closing
    // press below would be ignored.
    sim().advance(1);
    model->viewportHeight = 500;
    model->scrollRoom->room = 600;
    model->selectedRow = "tool:exposure";
    model->toggleGroup(group, "tool:exposure");
    EXPECT_EQ(model->scrollRoom->room.get(), 600) << "room is never lowered here";
    EXPECT_EQ(state(group), std::make_tuple(true, true, true));
    EXPECT_FALSE(model->headerLit(group)) << "the tint goes as the fade starts";
    sim().advance(0.29);
    EXPECT_EQ(state(group), std::make_tuple(true, true, true)) << "still present at opacity 0";
    // 0.29 + 0.011 = 0.301 s: closing ends a little sooner than opening, and the group leaves the
    // open set here, not at the press.
    sim().advance(0.011);
    EXPECT_EQ(state(group), std::make_tuple(false, false, false));
    EXPECT_FALSE(model->selectedRow.get());
    EXPECT_EQ(model->headerAccessibilityValue(group), "Collapsed");

    model->scrollRoom->room = 10;
    model->reserveRoomForClosing();
    // A height of 500 reserves 420, which is 80 less, so 10 is raised to it. At a height of 50 the
    // same sum gives -30, which is held at 0.
    EXPECT_EQ(model->scrollRoom->room.get(), 420);
    model->viewportHeight = 50;
    model->scrollRoom->room = 0;
    model->reserveRoomForClosing();
    EXPECT_EQ(model->scrollRoom->room.get(), 0) << "never negative";
}

TEST_F(GroupToggleTest, ReduceMotionActsAtOnceAndSearchingIgnoresPresses) {
    sim().systemSettings().setReduceMotion(true);
    const auto group = CommandGroup::file;
    model->toggleGroup(group, std::nullopt);
    EXPECT_EQ(state(group), std::make_tuple(true, false, false));
    model->toggleGroup(group, std::nullopt);
    EXPECT_EQ(state(group), std::make_tuple(false, false, false)) << "repeatable at once";
    sim().settle();
    // Both presses ran their finish step, one focus drop each, though no fade took place.
    EXPECT_EQ(focusDrops, 2);

    model->setSearch("crop");
    model->toggleGroup(group, std::nullopt);
    EXPECT_EQ(state(group), std::make_tuple(false, false, false));
    EXPECT_TRUE(model->headerExpanded(group)) << "every header is open while searching";
}

TEST_F(GroupToggleTest, ShowMoreAddsThirtyToItsScope) {
    model->showMore(std::string("Develop"));
    model->showMore(std::string("Develop"));
    model->showMore(std::string("filter"));
    model->showMore(std::nullopt);
    // Scopes start at 30 rows: two presses give Develop 30 + 30 + 30 = 90, one gives filter 60. A
    // press without a scope raises the separate search limit instead.
    EXPECT_EQ(model->groupLimits.get(), (std::map<std::string, int>{{"Develop", 90}, {"filter", 60}}));
    EXPECT_EQ(model->searchLimit.get(), 60);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST(ScrollRoomTest, TrimOnlyLowersTheRoomToTheSpacersVisiblePart) {
    ScrollRoomModel model;
    model.trim(100, 400);
    EXPECT_EQ(model.room.get(), 0) << "no room, no change";

    model.room = 300;
    struct Step {
        std::optional<double> top;
        double bottom;
        double room;
    };
    const std::vector<Step> steps = {
        {100, 400, 300},                 // the whole spacer in view
        {100, 450, 300},                 // further down: never raised
        {100, 350, 250},                 // up by 50
        {100, 349.6, 250},               // less than half a point: unchanged
        {std::nullopt, 10, 250},         // the spacer is not in a window
        {100, 100 + std::nan(""), 0},    // not a number counts as nothing visible
    };
    // The model is not reset between steps, so each one starts from the room the step before left.
    // The visible part is bottom minus top: 350 - 100 = 250 lowers 300 to 250, while 349.6 differs
    // by 0.4 and is ignored.
    for (const auto& step : steps) {
        model.trim(step.top, step.bottom);
        EXPECT_EQ(model.room.get(), step.room) << step.bottom;
    }
    model.room = 120;
    model.trim(500, 400);
    EXPECT_EQ(model.room.get(), 0) << "the spacer's upper edge below the visible area";
}

}  // namespace
}  // namespace kestrune
