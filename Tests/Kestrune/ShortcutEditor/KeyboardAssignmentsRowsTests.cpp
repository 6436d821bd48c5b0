/*
 * Checks what a command's row shows for a given mix of stored key and off mark, and how recording,
 * switching and removing change that mix. State goes in through storeState, the model acts on it,
 * and the result is read from stored() or from a newly computed row. Where a switch meets a clash,
 * the change waits for the question's confirm. The last test covers modifier roles, whose switches
 * live in the user defaults instead of the assignment store.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "EditorPageTest.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::key;

const RecordedShortcut kKey = key(40, kControl, "K");

class CommandRowsTest : public testing::EditorPageTest {
protected:
    // The state is worked out at the call, so a test has to ask again after changing the store.
    CommandRowState row(const KeyboardCommand& command) {
        return model->commandRowState(command, NativeKeyboardMenuCatalog::shared().presentationIndex());
    }
    std::vector<std::string> buttonLabels() const {
        std::vector<std::string> labels;
        if (!model->dialog.get()) return labels;
        for (const auto& button : model->dialog.get()->buttons()) labels.push_back(button.label);
        return labels;
    }
    // Stands for any assignable command, and the tests use its id instead of a literal. It must
    // differ from masking and dust, which appear below as other owners.
    const KeyboardCommand& crop = KeyboardCommand::builtIn()[0];
};

TEST_F(CommandRowsTest, WhatARowShows) {
    struct Case {
        const char* name;
        AssignedShortcuts commands;
        std::vector<std::string> disabled;
        bool enabled;
        bool hasSwitch;
        bool keyFieldEnabled;
        // Expected only while the key field can be used. The switched-off row has nullopt here and
        // a hint instead.
        std::optional<std::string> placeholder;
        std::optional<std::string> hint;
        std::string help;
    };
    // A switch appears only where there is a key to switch. With no key the row counts as on and
    // its help says "Assign"; with one, the help is the key's label, even while the row is off.
    const std::vector<Case> cases = {
        {"no key", {}, {}, true, false, true, "Set key", std::nullopt, "Assign"},
        {"a key, on", {{crop.id, kKey}}, {}, true, true, true, "Set key", std::nullopt, "\u2303K"},
        {"a key, off", {{crop.id, kKey}}, {crop.id}, false, true, false, std::nullopt, "Turn on this assignment to edit it.", "\u2303K"},
        // A disabled mark without a key (from a migration or a preset) must not make a dead row.
        {"off without a key", {}, {crop.id}, true, false, true, "Set key", std::nullopt, "Assign"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeState(c.commands, {}, c.disabled);
        auto state = row(crop);
        EXPECT_TRUE(state.assignable);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.hasSwitch, c.hasSwitch);
        EXPECT_EQ(state.keyFieldEnabled, c.keyFieldEnabled);
        EXPECT_EQ(state.placeholder, c.placeholder);
        EXPECT_EQ(state.hint, c.hint);
        EXPECT_EQ(state.keyHelp, c.help);
        EXPECT_EQ(state.nameDimmed, !c.enabled);
    }

    // A copy, because crop refers to the shared built-in command and must not be changed.
    KeyboardCommand unavailable = crop;
    unavailable.unavailableReason = "Lightroom has no menu item for this.";
    storeState({});
    auto state = row(unavailable);
    EXPECT_FALSE(state.assignable);
    // No key and no off mark are stored here, a state that leaves crop's field usable above. The
    // unavailable reason alone closes the field, and it also becomes the hint.
    EXPECT_FALSE(state.keyFieldEnabled);
    EXPECT_EQ(state.hint, "Lightroom has no menu item for this.");
    EXPECT_TRUE(state.nameDimmed);
}

TEST_F(CommandRowsTest, AKeyRecordedForACommandMarkedOffSwitchesItOn) {
    // Starts from an off mark without a key. If recording left the mark in place, the new key
    // would be stored but stay off.
    storeState({}, {}, {crop.id});
    model->recordCommandKey(crop.id, kKey);
    EXPECT_EQ(stored().commands.at(crop.id), kKey);
    EXPECT_TRUE(stored().disabled.empty());
    EXPECT_TRUE(row(crop).enabled);

    // Removing a switched-off command's key turns it on as well.
    storeState({{crop.id, kKey}}, {}, {crop.id});
    // Were the mark to survive the deletion, the next key given to this command would find it
    // there, the state the fourth case of WhatARowShows describes.
    model->deleteShortcut(ShortcutDeletion::command(crop.id));
    EXPECT_FALSE(stored().commands.count(crop.id));
    EXPECT_TRUE(stored().disabled.empty());
}

TEST_F(CommandRowsTest, SwitchingOnOverAClashAsksFirst) {
    const auto masking = "masking";
    struct Case {
        const char* name;
        AssignedShortcuts commands;
        std::vector<KeyboardRemap> remaps;
        std::vector<std::string> buttons;
        bool onAfterConfirm;
    };
    const RecordedShortcut esc = key(53, 0, "Esc");
    const std::vector<Case> cases = {
        {"free", {{crop.id, kKey}}, {}, {}, true},
        {"beside a remap that sends the key", {{crop.id, kKey}}, {testing::remap(key(2, kCommand, "D"), kKey)}, {"Cancel", "Keep Both"}, true},
        {"another command's key", {{crop.id, kKey}, {masking, kKey}}, {}, {"Cancel", "Replace Anyway"}, true},
        {"a system key", {{crop.id, esc}}, {}, {"Cancel"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->dialog = std::nullopt;
        // crop is marked off in every case, so toggleCommand always means switching on here, with
        // the key it already has.
        storeState(c.commands, c.remaps, {crop.id});
        model->toggleCommand(crop);
        EXPECT_EQ(buttonLabels(), c.buttons);
        if (model->dialog.get() && model->dialog.get()->confirm) model->dialog.get()->confirm();
        // For Esc there is nothing to confirm, so the off mark has to stay. In the other cases it
        // is gone, either at once or after confirm.
        EXPECT_EQ(!stored().isDisabled(crop.id), c.onAfterConfirm);
        if (c.commands.count(masking)) {
            EXPECT_FALSE(stored().commands.count(masking)) << "the other command gave its key up";
        }
        if (!c.remaps.empty()) {
            EXPECT_EQ(stored().remaps, c.remaps) << "keep both leaves the remap alone";
        }
    }
    // Off again, without a question.
    model->dialog = std::nullopt;
    // The arguments left out mean no remaps and no off marks, so the toggle now goes from on to
    // off.
    storeState({{crop.id, kKey}});
    model->toggleCommand(crop);
    EXPECT_TRUE(stored().isDisabled(crop.id));
    EXPECT_FALSE(model->dialog.get());
}

TEST_F(CommandRowsTest, RemovalAndClashQuestions) {
    storeState({{crop.id, kKey}});
    // crop is listed twice, around dust, so a removal that stopped at the first match would leave
    // one entry behind.
    model->recent = std::vector<RecentShortcut>{RecentShortcut::command(crop.id), RecentShortcut::command("dust"),
                                                RecentShortcut::command(crop.id)};
    model->requestDeletion(crop, kKey);
    ASSERT_TRUE(model->dialog.get());
    // A copy keeps the question and its confirm usable even if the model replaces or clears its
    // dialog.
    const auto question = *model->dialog.get();
    EXPECT_EQ(question.title, "Remove shortcut?");
    std::vector<std::string> keys = {"\u2303K"};
    // Whether the command also has a standard key is not fixed by this test, so one or two keys
    // are accepted: the custom key has to come first and the count has to match.
    if (auto standard = model->standardShortcut(crop)) keys.push_back(standard->label());
    EXPECT_EQ(question.keys.front(), keys.front());
    EXPECT_EQ(question.keys.size(), keys.size());
    EXPECT_EQ(question.detail, "Remove the custom shortcut for \u201c" + model->commandTitle(crop) + "\u201d?");
    EXPECT_EQ(buttonLabels(), (std::vector<std::string>{"Cancel", "Remove"}));
    question.confirm();
    EXPECT_FALSE(stored().commands.count(crop.id));
    EXPECT_EQ(model->recent.get(), std::vector<RecentShortcut>{RecentShortcut::command("dust")}) << "every copy goes";

    const auto other = testing::remap(key(2, kCommand, "D"), key(3, kCommand, "F"));
    const auto mine = testing::remap(key(4, kCommand, "H"), key(5, kCommand, "G"));
    // The two sources differ, so there is no real clash. clashDialog builds its question from what
    // it is given: the id to remove, the keys to show and the name of the other assignment.
    storeState({}, {other, mine});
    auto clash = model->clashDialog(ShortcutDeletion::remap(mine.id), {"\u2318H"}, "Remap \u2318D");
    EXPECT_EQ(clash.title, "This key is used twice");
    EXPECT_EQ(clash.detail, "\u201cRemap \u2318D\u201d uses the same key in the same place, so neither works until one is changed: the "
                            "key goes to Lightroom as usual. Remove this assignment, or change the key on either row.");
    EXPECT_EQ(clash.confirmLabel, "Remove this assignment");
    EXPECT_TRUE(clash.destructive);
    clash.confirm();
    EXPECT_EQ(stored().remaps, std::vector<KeyboardRemap>{other}) << "this row's assignment goes, not the other";
    EXPECT_EQ(model->remaps(), std::vector<KeyboardRemap>{other});
}

TEST_F(CommandRowsTest, ARoleSwitchWithNoSettingStartsOn) {
    // Nothing is stored for the role yet, and an absent setting counts as on.
    EXPECT_TRUE(model->fixedEnabled(ModifierRole::autoSync));
    const int before = model->fixedRevision.get();
    model->toggleFixed(ModifierRole::autoSync);
    // Checked first so that the false read next is known to be a stored value and not a missing
    // one.
    ASSERT_TRUE(defaults().object("commandAutoSyncEnabled"));
    EXPECT_FALSE(defaults().boolean("commandAutoSyncEnabled"));
    // One toggle raises the revision by exactly one.
    EXPECT_EQ(model->fixedRevision.get(), before + 1);
    model->toggleFixed(ModifierRole::autoSync);
    EXPECT_TRUE(defaults().boolean("commandAutoSyncEnabled"));
}

}  // namespace
}  // namespace kestrune
