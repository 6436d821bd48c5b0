/*
 * Drives edits, switches, notes and removals of key remaps through the page model and reads the
 * store back to see what was written. A test lays down a known state with storeState, calls the
 * model or a recorder it hands out, and answers the question that may then stand in model->dialog.
 * A change that needs an answer reaches the store only when the question's confirm runs, so the
 * order is state, call, question, confirm, store. The dialog outlives the call that opened it, so
 * a test that goes through several situations clears it in between.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "EditorPageTest.hpp"
#include "Kestrune/Recorder/ShortcutRecorder.hpp"

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::kOption;
using testing::kShift;
using testing::key;

// Source and target share key code 40 and differ only in the modifier, so a check that looked at
// the code alone would take them for the same key.
const RecordedShortcut kRemapSource = key(40, kControl, "K");
const RecordedShortcut kRemapTarget = key(40, kCommand, "K");
const RecordedShortcut kMasking = key(46, kControl | kOption, "M");
// Owned by nobody in the edit cases, where it must be accepted at once. Two later tests give it to
// another remap.
const RecordedShortcut kRemapFree = key(111, kControl | kOption | kShift, "F12");

class RemapRowsTest : public testing::EditorPageTest {
protected:
    // The remaps are only built here, not stored. A test picks with storeState which of them
    // exist, and AVanishedRemapIsNotRecreated relies on mine being absent.
    RemapRowsTest() {
        mine = testing::remap(kRemapSource, kRemapTarget);
        other = testing::remap(key(2, kControl, "D"), key(2, kCommand, "D"));
    }
    // An empty string means that no question is open, which lets the case table below use "" for a
    // change stored without asking.
    std::string dialogTitle() const { return model->dialog.get() ? model->dialog.get()->title : std::string(); }
    std::vector<std::string> buttonLabels() const {
        std::vector<std::string> labels;
        if (!model->dialog.get()) return labels;
        for (const auto& button : model->dialog.get()->buttons()) labels.push_back(button.label);
        return labels;
    }
    // Looks in the store, not in the model's own list, so a change the model merely shows is not
    // mistaken for a saved one. A removed remap gives nullopt.
    std::optional<KeyboardRemap> storedRemap(const Uuid& id) {
        for (const auto& each : stored().remaps) {
            if (each.id == id) return each;
        }
        return std::nullopt;
    }
    KeyboardRemap mine;
    KeyboardRemap other;
};

TEST_F(RemapRowsTest, AChangedKeyIsCheckedBeforeItIsStored) {
    struct Case {
        const char* name;
        // nullopt keeps that side as stored: the value_or checks below expect kRemapSource or
        // kRemapTarget there.
        std::optional<RecordedShortcut> source;
        std::optional<RecordedShortcut> target;
        std::string question;  // empty: stored without a question
    };
    // The second case carries the label "other name", but code 40 with Control equals the stored
    // source. It must still be refused, so keys are matched by code and modifiers and not by
    // label.
    const std::vector<Case> cases = {
        {"the own target as source", kRemapTarget, std::nullopt, "Choose a different shortcut"},
        {"the own source as target", std::nullopt, key(40, kControl, "other name"), "Choose a different shortcut"},
        {"Escape as target", std::nullopt, key(53, 0, "Esc"), "This key cannot be a remap target"},
        {"Caps Lock with modifiers as target", std::nullopt, key(57, kCommand, "Caps"), "This key cannot be a remap target"},
        {"Fn as target", std::nullopt, key(63, 0, "fn"), "This key cannot be a remap target"},
        {"a command's key as source, not approved", kMasking, std::nullopt, "Shortcut already in use"},
        {"a free source", kRemapFree, std::nullopt, ""},
        {"a free target", std::nullopt, kRemapFree, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->dialog = std::nullopt;
        // Stored afresh for each case, because an accepted change alters mine and would shift the
        // starting point of the next case.
        storeState({{"masking", kMasking}}, {mine});
        model->editRemapKey(mine.id, c.source, c.target);
        EXPECT_EQ(dialogTitle(), c.question);
        const auto now = storedRemap(mine.id);
        ASSERT_TRUE(now);
        if (c.question.empty()) {
            EXPECT_EQ(now->source, c.source.value_or(kRemapSource));
            EXPECT_EQ(now->target, c.target.value_or(kRemapTarget));
            // The page's own list has to follow the store after an accepted change, or the rows
            // would go on showing the old keys.
            EXPECT_EQ(model->remaps(), stored().remaps);
        } else {
            EXPECT_EQ(*now, mine) << "a question leaves the remap as it was";
        }
    }
    // The refused source key is only cancelled: it can be given up in the recorder's question only.
    model->dialog = std::nullopt;
    // Runs on what the last case left: mine now sends kRemapFree, while masking still owns
    // kMasking, so the new source clashes with a command.
    model->editRemapKey(mine.id, kMasking, std::nullopt);
    EXPECT_EQ(buttonLabels(), std::vector<std::string>{"Cancel"});

    // A stored target that is a system key refuses a change of the source alone.
    auto systemTarget = testing::remap(kRemapSource, key(53, 0, "Esc"));
    storeState({}, {systemTarget});
    model->dialog = std::nullopt;
    model->editRemapKey(systemTarget.id, kRemapFree, std::nullopt);
    EXPECT_EQ(dialogTitle(), "This key cannot be a remap target");
    EXPECT_EQ(storedRemap(systemTarget.id), systemTarget);
}

TEST_F(RemapRowsTest, ApprovedSourceConflictsAreCarriedOutFirst) {
    // The source recorder looks the key up for this remap and defers a confirmed replacement.
    storeState({{"masking", kMasking}}, {mine, other});
    auto recorder = model->remapRecorder(mine, KeyRole::source);
    EXPECT_EQ(recorder.remapID, mine.id);
    EXPECT_EQ(recorder.recordingTitle, "\u2328");
    // The conflict that is found doubles as the approval: it goes back into replace, which can
    // then tell whether the owner is still the one the user agreed to displace.
    auto taken = recorder.conflict(kMasking);
    ASSERT_TRUE(taken);
    // One call does both halves: the command loses its custom key and mine gets it as its source.
    recorder.replace(kMasking, *taken);
    EXPECT_FALSE(stored().commands.count("masking")) << "the command's custom key was removed";
    EXPECT_EQ(storedRemap(mine.id)->source, kMasking);

    // Another remap's source: that remap is switched off, this one takes the key.
    taken = recorder.conflict(other.source);
    ASSERT_TRUE(taken);
    recorder.replace(other.source, *taken);
    // A remap that loses its source is kept and only switched off, unlike a command, whose stored
    // key is removed. Both remaps now hold the same source, but just one of them is on.
    EXPECT_FALSE(storedRemap(other.id)->enabled);
    EXPECT_EQ(storedRemap(mine.id)->source, other.source);

    // An approval that no longer matches (the owner changed since) asks again, with only "Cancel".
    storeState({{"masking", kMasking}}, {mine, other});
    auto approved = recorder.conflict(kMasking);
    ASSERT_TRUE(approved);
    // approved was taken while masking owned the key. Now dust owns the same key, so the approval
    // covers the wrong owner: nothing may be stored, and dust keeps its key.
    storeState({{"dust", kMasking}}, {mine, other});
    model->dialog = std::nullopt;
    model->editRemapKey(mine.id, kMasking, std::nullopt, approved);
    EXPECT_EQ(buttonLabels(), std::vector<std::string>{"Cancel"});
    EXPECT_EQ(storedRemap(mine.id), mine);
    EXPECT_TRUE(stored().commands.count("dust"));
}

TEST_F(RemapRowsTest, ATargetAnotherRemapSendsIsStoredAfterConfirming) {
    auto sender = testing::remap(key(3, kControl, "F"), kRemapFree);
    storeState({}, {mine, sender});
    auto recorder = model->remapRecorder(mine, KeyRole::target);
    // A target recorder gets neither a remap to look up nor a conflict handler. The key goes
    // straight to onRecord, and the model asks its own question in model->dialog.
    EXPECT_FALSE(recorder.remapID);
    EXPECT_FALSE(recorder.onConflict);
    recorder.onRecord(kRemapFree);
    ASSERT_EQ(dialogTitle(), "Shortcut already in use");
    EXPECT_EQ(storedRemap(mine.id)->target, kRemapTarget) << "nothing stored before the answer";
    model->dialog.get()->confirm();
    EXPECT_EQ(storedRemap(mine.id)->target, kRemapFree);
    // Two remaps may send the same key, so confirming changes mine alone. Only a shared source
    // makes remaps compete.
    EXPECT_EQ(storedRemap(sender.id), sender);
}

TEST_F(RemapRowsTest, AVanishedRemapIsNotRecreated) {
    // mine has an id but no stored record, as when a row is still on screen after its remap was
    // removed. Edits of either key, a note and a switch must all end without a write and without a
    // question.
    storeState({}, {other});
    model->editRemapKey(mine.id, kRemapFree, std::nullopt);
    model->editRemapKey(mine.id, std::nullopt, kRemapFree, std::nullopt, true);
    model->saveNote("note", mine.id);
    model->applyEnabled(false, mine.id);
    EXPECT_EQ(stored().remaps, std::vector<KeyboardRemap>{other});
    EXPECT_FALSE(model->dialog.get());
}

TEST_F(RemapRowsTest, NotesAreStoredTrimmedAndBlankIsNone) {
    storeState({}, {mine});
    model->saveNote("  Soft light\n", mine.id);
    EXPECT_EQ(storedRemap(mine.id)->note, "Soft light");
    EXPECT_EQ(model->remapRowState(*storedRemap(mine.id)).note, "Soft light");
    // Trimming leaves nothing of this text, so the stored note becomes absent instead of an empty
    // string. The row state turns the absent note back into "" for its text field.
    model->saveNote(" \n\t", mine.id);
    EXPECT_FALSE(storedRemap(mine.id)->note);
    EXPECT_EQ(model->remapRowState(*storedRemap(mine.id)).note, "");
}

TEST_F(RemapRowsTest, SwitchingOnAsksOnlyWhenTheSourceClashes) {
    struct Case {
        const char* name;
        AssignedShortcuts commands;
        RecordedShortcut source;
        std::vector<KeyboardRemap> others;
        std::vector<std::string> buttons;
        // Expected state once the question, if there is one, has been confirmed. With no question
        // the toggle alone must have switched the remap on.
        bool onAfterConfirm;
    };
    // The buttons tell the kinds of clash apart. A key that another remap sends can be shared, a
    // command's key can be taken over, and a system key leaves nothing but "Cancel".
    const std::vector<Case> cases = {
        {"free", {}, kRemapSource, {}, {}, true},
        {"another remap sends the key", {}, kRemapSource, {testing::remap(kRemapFree, kRemapSource)}, {"Cancel", "Keep Both"}, true},
        {"a command's key", {{"masking", kRemapSource}}, kRemapSource, {}, {"Cancel", "Replace Anyway"}, true},
        {"a system key", {}, key(53, 0, "Esc"), {}, {"Cancel"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->dialog = std::nullopt;
        // The trailing false stores the remap switched off, so toggleRemap has to switch it on and
        // runs the clash check.
        auto off = testing::remap(c.source, kRemapTarget, false);
        auto remaps = c.others;
        remaps.push_back(off);
        storeState(c.commands, remaps);
        model->toggleRemap(off);
        EXPECT_EQ(buttonLabels(), c.buttons);
        // The Esc case offers no way to go on, so there may be no confirm to call. Calling an
        // empty std::function would throw, hence the second condition.
        if (model->dialog.get() && model->dialog.get()->confirm) model->dialog.get()->confirm();
        EXPECT_EQ(storedRemap(off.id)->enabled, c.onAfterConfirm);
        if (c.commands.count("masking")) {
            EXPECT_FALSE(stored().commands.count("masking")) << "Replace Anyway takes the key from the command";
        }
        for (const auto& each : c.others) EXPECT_EQ(storedRemap(each.id), each) << "Keep Both leaves the other alone";
    }
    // Off again, without a question.
    model->dialog = std::nullopt;
    // masking holds the same key as mine's source, so the clash is real. Switching off must still
    // not ask, since it takes no key from anyone.
    storeState({{"masking", kRemapSource}}, {mine});
    model->toggleRemap(mine);
    EXPECT_FALSE(storedRemap(mine.id)->enabled);
    EXPECT_FALSE(model->dialog.get());
    EXPECT_FALSE(model->remaps().front().enabled);
}

TEST_F(RemapRowsTest, RowStateRemovalAndClash) {
    auto off = testing::remap(key(4, kCommand, "H"), key(5, kCommand, "G"), false);
    // Same source as mine and also on, which is what makes the two rows clash. off has a source of
    // its own and shows no clash.
    auto twin = testing::remap(kRemapSource, key(3, kCommand, "F"));
    storeState({}, {mine, twin, off});
    const auto offRow = model->remapRowState(off);
    EXPECT_EQ(offRow.opacity, 0.48);
    EXPECT_EQ(offRow.hint, "Turn on this assignment to edit it.");
    EXPECT_FALSE(offRow.clashWith);
    const auto row = model->remapRowState(mine);
    EXPECT_EQ(row.sourceLabel, "\u2303K");
    EXPECT_EQ(row.targetLabel, "\u2318K");
    EXPECT_EQ(row.opacity, 1.0);
    EXPECT_FALSE(row.hint);
    ASSERT_TRUE(row.clashWith) << "two remaps on one source key";

    model->showRemapClash(mine);
    EXPECT_EQ(dialogTitle(), "This key is used twice");
    EXPECT_EQ(model->dialog.get()->keys, std::vector<std::string>{"\u2303K"});
    // Confirming removes the remap whose row asked. twin stays and is then alone on the key.
    model->dialog.get()->confirm();
    EXPECT_FALSE(storedRemap(mine.id));
    EXPECT_TRUE(storedRemap(twin.id));

    // Either key field's clear button asks to remove the whole remap.
    model->recent = std::vector<RecentShortcut>{RecentShortcut::remap(twin.id), RecentShortcut::command("dust")};
    model->requestDeletion(twin);
    ASSERT_TRUE(model->dialog.get());
    EXPECT_EQ(dialogTitle(), "Remove shortcut?");
    // Both keys are listed because the whole remap goes, not just the side whose clear button was
    // pressed.
    EXPECT_EQ(model->dialog.get()->keys, (std::vector<std::string>{"\u2303K", "\u2318F"}));
    EXPECT_EQ(model->dialog.get()->detail, "Remove this custom remap?");
    EXPECT_EQ(buttonLabels(), (std::vector<std::string>{"Cancel", "Remove"}));
    model->dialog.get()->confirm();
    // Of the three remaps, mine went with the clash question and twin with this one, so off is
    // left. The recent list drops twin's entry too and keeps the one for dust.
    EXPECT_EQ(stored().remaps, std::vector<KeyboardRemap>{off});
    EXPECT_EQ(model->recent.get(), std::vector<RecentShortcut>{RecentShortcut::command("dust")});
}

}  // namespace
}  // namespace kestrune
