/*
 * Exercises undo and redo of the keyboard settings held in the defaults store. Edits go straight
 * to the store, and a check that runs on the main queue, which sim().settle() drives, turns the
 * changes of one turn into one history step. Undo and redo write a whole snapshot back and raise
 * the revision by one. The last test drives the history template alone, with plain integers as
 * snapshots.
 */
#include "Kestrune/Keyboard/ShortcutUndoController.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

using testing::key;
using testing::kCommand;

class ShortcutUndoControllerTest : public testing::KeyboardTest {
protected:
    // Writes past the controller, which therefore has to notice the change by itself. The key name
    // is "K" for each code, so tests tell assignments apart by key code.
    void assign(const std::string& id, std::uint16_t code) { KeyboardAssignments::save(key(code, kCommand, "K"), id, defaults()); }
    std::size_t undoSteps(const ShortcutUndoController& controller) { return controller.history().undoStack.size(); }
};

TEST_F(ShortcutUndoControllerTest, RecordsOneStepPerTurnOfTheMainQueueAndOnlyRealChanges) {
    ShortcutUndoController controller(defaults());
    EXPECT_FALSE(controller.canUndo.get());

    // A burst within one turn is one step.
    assign("crop", 40);
    assign("dust", 41);
    // This setting lies outside the "keyboard." names but still belongs to the snapshot. Sharing a
    // turn with the two assignments, it adds no step of its own.
    defaults().set("correctionWBKey", PlistValue(12));
    sim().settle();
    EXPECT_EQ(undoSteps(controller), 1u);
    EXPECT_TRUE(controller.canUndo.get());

    // An unrelated setting, or a change undone within the turn, records nothing.
    defaults().set("panelX", PlistValue(40.0));
    sim().settle();
    defaults().set("keyboard.cropCommitOnRepeat", PlistValue(true));
    // The check compares states, not writes: by the time it runs, the value is absent again, as in
    // the last snapshot.
    defaults().remove("keyboard.cropCommitOnRepeat");
    sim().settle();
    EXPECT_EQ(undoSteps(controller), 1u);
}

TEST_F(ShortcutUndoControllerTest, UndoAndRedoWriteWholeSnapshotsBackWithoutRecordingThemAgain) {
    // Set before the controller exists, so it is part of the starting snapshot that undo has to
    // restore.
    defaults().set("correctionActivationKeyCaption", PlistValue(PlistValue::Dictionary{{"code", 13}, {"label", "W"}}));
    ShortcutUndoController controller(defaults());
    assign("crop", 40);
    defaults().set("keyboard.cropCommitOnRepeat", PlistValue(true));
    // Together with the two writes above, this makes one step holding a new assignment, an added
    // flag and a removed dictionary, so a single undo has to reverse all three.
    defaults().remove("correctionActivationKeyCaption");
    sim().settle();

    controller.undo();
    // Lets a check follow the undo's own writes. Had it taken them for a new edit, canUndo would
    // be true below and the redo step would be gone.
    sim().settle();
    EXPECT_EQ(controller.revision.get(), 1);
    EXPECT_TRUE(KeyboardAssignments::configured(defaults(), true).empty());
    // Absent at the snapshot: removed again. A hold value comes back as the dictionary it was.
    EXPECT_FALSE(defaults().contains("keyboard.cropCommitOnRepeat"));
    EXPECT_EQ(defaults().dictionary("correctionActivationKeyCaption"),
              (PlistValue::Dictionary{{"code", 13}, {"label", "W"}}));
    EXPECT_FALSE(controller.canUndo.get());
    EXPECT_TRUE(controller.canRedo.get());
    EXPECT_EQ(controller.history().redoStack.size(), 1u);

    controller.redo();
    sim().settle();
    EXPECT_EQ(controller.revision.get(), 2);
    EXPECT_EQ(KeyboardAssignments::configured(defaults(), true).count("crop"), 1u);
    EXPECT_TRUE(defaults().boolean("keyboard.cropCommitOnRepeat"));
    EXPECT_FALSE(defaults().contains("correctionActivationKeyCaption"));
    // Redo moves the step back to the undo stack, so the count returns to one and does not grow to
    // two.
    EXPECT_EQ(undoSteps(controller), 1u);
    EXPECT_FALSE(controller.canRedo.get());
}

TEST_F(ShortcutUndoControllerTest, UndoBeforeTheQueuedCheckUndoesTheLatestEdit) {
    ShortcutUndoController controller(defaults());
    assign("crop", 40);
    sim().settle();
    // Left unsettled on purpose. Undo has to take this edit into account first and go from 41 to
    // 40; stepping back from the recorded 40 would leave "crop" unassigned, and at() would throw.
    assign("crop", 41);
    controller.undo();  // the check has not run yet
    EXPECT_EQ(KeyboardAssignments::configured(defaults(), true).at("crop").keyCode, 40);
    EXPECT_EQ(controller.revision.get(), 1);
}

TEST_F(ShortcutUndoControllerTest, ANewChangeAfterUndoDropsTheRedoSteps) {
    ShortcutUndoController controller(defaults());
    assign("crop", 40);
    sim().settle();
    controller.undo();
    sim().settle();
    ASSERT_TRUE(controller.canRedo.get());
    assign("dust", 41);
    EXPECT_TRUE(controller.canRedo.get());  // until the check runs
    sim().settle();
    EXPECT_FALSE(controller.canRedo.get());
    // With no redo step left, redo must be a no-op: the revision stays put and the "dust"
    // assignment survives.
    int revision = controller.revision.get();
    controller.redo();
    EXPECT_EQ(controller.revision.get(), revision);
    EXPECT_EQ(KeyboardAssignments::configured(defaults(), true).count("dust"), 1u);
}

TEST_F(ShortcutUndoControllerTest, KeepsTheLatestFiftySteps) {
    ShortcutUndoController controller(defaults());
    // Codes 0 to 50 make 51 steps, whose earlier states are the empty start and codes 0 to 49. The
    // limit of 50 drops the empty start, so fifty undos end at code 0.
    for (std::uint16_t code = 0; code < 51; ++code) {
        assign("crop", code);
        // Settling inside the loop gives each assignment its own turn; otherwise the whole loop
        // would fold into one step.
        sim().settle();
    }
    EXPECT_EQ(undoSteps(controller), 50u);
    // The oldest kept step is the first key, not the empty start.
    for (int i = 0; i < 50; ++i) controller.undo();
    EXPECT_EQ(KeyboardAssignments::configured(defaults(), true).at("crop").keyCode, 0);
    EXPECT_FALSE(controller.canUndo.get());
}

TEST_F(ShortcutUndoControllerTest, ResetStartsAFreshHistoryAndWritesNothing) {
    ShortcutUndoController controller(defaults());
    assign("crop", 40);
    sim().settle();
    controller.undo();
    sim().settle();
    auto before = defaults().dictionaryRepresentation();
    controller.reset();
    EXPECT_EQ(defaults().dictionaryRepresentation(), before);
    EXPECT_FALSE(controller.canUndo.get());
    EXPECT_FALSE(controller.canRedo.get());
    // The one counted change is the undo above; reset does not raise the revision.
    EXPECT_EQ(controller.revision.get(), 1);
}

TEST_F(ShortcutUndoControllerTest, TheFirstCaptureSeesMigratedOlderKeys) {
    // An older layout, with one JSON entry per command. Capturing a snapshot moves it into the
    // common assignments entry and deletes the old key, so the capture itself writes to the store.
    defaults().set("keyboard.command.crop", testing::jsonData(R"({"keyCode":8,"modifiers":0,"keyName":"C"})"));
    auto snapshot = ShortcutStoreSnapshot::capture(defaults());
    ASSERT_TRUE(snapshot.values.count(ShortcutStore::kAssignmentsKey));
    EXPECT_FALSE(defaults().contains("keyboard.command.crop"));
    EXPECT_EQ(stored().commands.at("crop").keyCode, 8);
}

TEST_F(ShortcutUndoControllerTest, AQueuedCheckFindsNoControllerOnceItIsGone) {
    auto controller = std::make_unique<ShortcutUndoController>(defaults());
    assign("crop", 40);
    // This is the reset of unique_ptr, not the controller's own: it destroys the controller while
    // the check queued by the assignment is still waiting.
    controller.reset();
    controller.reset();
    controller = nullptr;
    sim().settle();
    // Zero observers shows that the destroyed controller left no registration behind.
    EXPECT_EQ(Platform::current().notifications.observerCount(), 0u);
}

TEST(ShortcutUndoHistoryTest, RecordsStepsBackAndForth) {
    ShortcutUndoHistory<int> history(0);
    history.limit = 2;
    EXPECT_FALSE(history.record(0));
    EXPECT_TRUE(history.record(1));
    EXPECT_TRUE(history.record(2));
    EXPECT_TRUE(history.record(3));
    // Recording 1, 2 and 3 from 0 pushes 0, 1 and 2; the limit of two drops the 0. Stepping back
    // then makes 2 current and moves 3 to the redo stack, which recording 5 empties.
    EXPECT_EQ(history.undoStack, (std::vector<int>{1, 2}));
    EXPECT_TRUE(history.stepBack());
    EXPECT_EQ(history.current, 2);
    EXPECT_EQ(history.redoStack, (std::vector<int>{3}));
    EXPECT_TRUE(history.record(5));
    EXPECT_TRUE(history.redoStack.empty());
    EXPECT_FALSE(history.stepForward());
}

}  // namespace
}  // namespace kestrune
