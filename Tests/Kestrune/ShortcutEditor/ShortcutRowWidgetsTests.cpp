/*
 * Checks three independent widgets: the strip of actions at the end of a shortcut row, the key
 * field with the hint laid over it, and the overlay scroll bar. Each test hands a widget its state
 * through update(), apply() or plain setters, then reads its geometry back. Clicks are judged by
 * counters and lists that the callbacks fill.
 */
#include "Kestrune/ShortcutEditor/AssignmentLine.hpp"
#include "Kestrune/ShortcutEditor/ShortcutKeyField.hpp"
#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/ShortcutEditor/ShortcutRowActions.hpp"

#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace kestrune {
namespace {

using Slot = ShortcutRowActions::Slot;
using Piece = ShortcutRowActions::Piece;

class RowWidgetsTest : public testing::PlatformTest {};

TEST_F(RowWidgetsTest, RowActionsKeepTheirColumnsWhateverTheyHold) {
    struct Case {
        const char* name;
        bool toggle;
        bool remove;
        std::vector<Piece> pieces;
    };
    // A control that is absent leaves a blank of its own width, 30 for the switch and 24 for the
    // trash, so the columns of different rows stay in line.
    const std::vector<Case> cases = {
        {"both", true, true, {{Slot::powerSwitch, 30}, {Slot::trash, 24}, {Slot::blank, 24}}},
        {"switch only", true, false, {{Slot::powerSwitch, 30}, {Slot::blank, 24}, {Slot::blank, 24}}},
        {"neither", false, false, {{Slot::blank, 30}, {Slot::blank, 24}, {Slot::blank, 24}}},
    };
    QWidget window;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int toggles = 0;
        int removals = 0;
        // A null callback is what makes a control absent, so each case fills in only those it
        // wants.
        ShortcutRowActions actions{"Crop", true, nullptr, nullptr};
        if (c.toggle) actions.toggle = [&] { ++toggles; };
        if (c.remove) actions.remove = [&] { ++removals; };
        EXPECT_EQ(actions.pieces(), c.pieces);
        auto* view = new ShortcutRowActions::View(&window);
        view->update(actions);
        window.show();
        view->adjustSize();
        // Three pieces and the two gaps of 2 between them: 82 in all three cases.
        EXPECT_EQ(view->sizeHint().width(), 30 + 24 + 24 + 2 * 2) << "the same width whatever is shown";
        EXPECT_EQ(bool(view->powerSwitch()), c.toggle);
        EXPECT_EQ(bool(view->trashButton()), c.remove);
        if (view->powerSwitch()) {
            QTest::mouseClick(view->powerSwitch(), Qt::LeftButton);
            EXPECT_EQ(toggles, 1);
            // The click only calls the callback. The switch was given true and stays on until
            // another update() says otherwise.
            EXPECT_TRUE(view->powerSwitch()->isOn()) << "the switch keeps no state of its own";
        }
        if (view->trashButton()) {
            EXPECT_EQ(view->trashButton()->accessibleName(), "Remove: Crop");
            QTest::mouseClick(view->trashButton(), Qt::LeftButton);
            EXPECT_EQ(removals, 1);
        }
        // The callbacks refer to this round's counters, so the view goes before they do.
        delete view;
    }
}

TEST_F(RowWidgetsTest, AFieldHintTakesTheClicksOfADisabledFieldAndGoesWithItsMessage) {
    QWidget window;
    auto* field = new ShortcutKeyField(&window);
    field->move(10, 5);
    int records = 0;
    ShortcutRecorder recorder;
    recorder.onRecord = [&](const RecordedShortcut&) { ++records; };
    field->update(recorder, {}, [] {}, std::string("Restore the default key"));
    ASSERT_TRUE(field->clearButton());
    EXPECT_EQ(field->clearButton()->toolTip(), "Restore the default key");
    // The same field is updated again, so the button made by the first call has to be taken away.
    field->update(recorder, {}, nullptr);
    EXPECT_FALSE(field->clearButton()) << "no clear action, no clear button";

    std::vector<std::string> shown;
    field->setEnabled(false);
    // Qt gives no clicks to a disabled widget and disables its children with it, so the hint has
    // to be an enabled widget outside the field, placed exactly over it.
    auto* hint = ShortcutFieldHint::apply(field, std::string("Turn on this assignment to edit it."),
                                          [&](const std::string& text) { shown.push_back(text); });
    window.show();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isEnabled());
    EXPECT_EQ(hint->geometry(), field->geometry());
    EXPECT_EQ(hint->accessibleName(), "Turn on this assignment to edit it.");
    QTest::mouseClick(hint, Qt::LeftButton);
    EXPECT_EQ(shown, std::vector<std::string>{"Turn on this assignment to edit it."});
    field->move(40, 5);
    EXPECT_EQ(hint->geometry(), field->geometry()) << "the hint follows the field";
    // Applying no message removes the hint and returns null. The earlier pointer must not be used
    // after this.
    EXPECT_EQ(ShortcutFieldHint::apply(field, std::nullopt, nullptr), nullptr);
    EXPECT_FALSE(ShortcutFieldHint::of(field));
    // The click on the hint was answered with its message and did not reach the recorder.
    EXPECT_EQ(records, 0);
}

TEST_F(RowWidgetsTest, TheScrollerDrawsOnlyAKnobWhileThereIsSomethingToScroll) {
    OverlayScrollBar scroller;
    scroller.resize(OverlayScrollBar::kWidth, 300);
    scroller.setRange(0, 0);
    EXPECT_FALSE(scroller.knob()) << "everything in view";
    // A range of 600 with a page of 300 means content 900 high, of which a third is in view.
    scroller.setRange(0, 600);
    scroller.setPageStep(300);
    scroller.show();
    const auto knob = scroller.knob();
    ASSERT_TRUE(knob);
    EXPECT_DOUBLE_EQ(knob->left(), 3);
    EXPECT_DOUBLE_EQ(knob->width(), OverlayScrollBar::kWidth - 6);
    EXPECT_GT(knob->height(), 0);
    // The track is the height less an inset of 2 at each end, 296 here, and the knob must leave
    // room in it to move.
    EXPECT_LT(knob->height(), 300 - 4);
    scroller.setValue(600);
    ASSERT_TRUE(scroller.knob());
    EXPECT_NEAR(scroller.knob()->bottom(), 300 - 2, 1) << "at the end the knob reaches the bottom less its inset";
    // There is still a range to scroll, so it is the disabled state alone that hides the knob.
    scroller.setEnabled(false);
    EXPECT_FALSE(scroller.knob());
}

}  // namespace
}  // namespace kestrune
