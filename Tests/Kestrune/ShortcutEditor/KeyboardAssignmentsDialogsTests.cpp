/*
 * Checks the questions and notices the page puts up when a key cannot simply be taken: their
 * wording, their buttons and what an answer sets off. Some model calls return the dialog as a
 * value to be looked at, others place it in model->dialog for the page to show. Conflicts are
 * looked up among the assignments stored beforehand, so a test stores its state first and asks
 * afterwards. Answers are given by calling the dialog's own callbacks, and counters or collected
 * choices show whether the caller was told.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "EditorPageTest.hpp"

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::kOption;
using testing::kShift;
using testing::key;

using RemapQuestionsTest = testing::EditorPageTest;

TEST_F(RemapQuestionsTest, NoticesForIdenticalKeysSystemKeysAndTakenKeys) {
    // A hint is put up first so that the check after the dialog shows it being taken down.
    model->showHint("Hint");
    model->showIdenticalKeysDialog(key(40, kCommand, "K"));
    EXPECT_FALSE(model->activeHint());
    ASSERT_TRUE(model->dialog.get());
    const auto& identical = *model->dialog.get();
    EXPECT_EQ(identical.title, "Choose a different shortcut");
    EXPECT_EQ(identical.keys, std::vector<std::string>{"\u2318K"});
    EXPECT_EQ(identical.detail, "The Kestrune shortcut and the Lightroom shortcut must be different.");
    // A single button makes this a notice: there is nothing to confirm, only to dismiss.
    ASSERT_EQ(identical.buttons().size(), 1u);
    EXPECT_EQ(identical.buttons()[0].label, "OK");

    // The modifiers vary on purpose. A system key is recognised by its key code alone, here 53, 57
    // or 63, so Shift-Esc is refused like plain Esc, while the notice still shows the whole
    // shortcut.
    for (const auto& system : {key(53, 0, "Esc"), key(53, kShift, "Esc"), key(63, kCommand, "fn"), key(57, kControl | kOption, "Caps")}) {
        EXPECT_TRUE(KeyboardAssignments::isSystemKey(system.keyCode)) << system.label();
        auto notice = KeyboardAssignmentsModel::systemKeyTargetDialog(system);
        EXPECT_EQ(notice.title, "This key cannot be a remap target");
        EXPECT_EQ(notice.keys, std::vector<std::string>{system.label()});
        EXPECT_EQ(notice.detail, "Esc, Caps Lock and Fn are system keys. Pick another key to send to Lightroom.");
        EXPECT_EQ(notice.cancelTitle(), "OK");
        EXPECT_EQ(notice.buttons().size(), 1u);
    }
    auto taken = KeyboardAssignmentsModel::keyTakenNotice();
    EXPECT_EQ(taken.title, "That key is no longer free");
    EXPECT_EQ(taken.detail, "Another assignment took it in the meantime. Try again with a different key.");
    // This notice names no key, unlike the two above.
    EXPECT_TRUE(taken.keys.empty());
}

TEST_F(RemapQuestionsTest, ATargetKeyThatAnotherRemapSends) {
    int confirmed = 0;
    // The result tells whether a question was put up. With false the caller can go on at once, and
    // the callback is not run for it.
    EXPECT_FALSE(model->showTargetConflict(key(40, kCommand, "K"), std::nullopt, [&] { ++confirmed; }));
    EXPECT_FALSE(model->dialog.get()) << "a free key asks nothing";

    // This remap sends Command-K when Control-K is pressed, so its target, not its source, is what
    // the next call runs into.
    const auto other = testing::remap(key(40, kControl, "K"), key(40, kCommand, "K"));
    storeState({}, {other});
    ASSERT_TRUE(model->showTargetConflict(key(40, kCommand, "K"), std::nullopt, [&] { ++confirmed; }));
    const auto& question = *model->dialog.get();
    EXPECT_EQ(question.title, "Shortcut already in use");
    EXPECT_EQ(question.confirmLabel, "Keep Both");
    EXPECT_NE(question.detail.find("This key is sent to Lightroom as it is: remaps and commands set on it do not apply to it. "
                                   "Both assignments stay active."),
              std::string::npos);
    // Confirming already keeps both assignments, so there is no further way out to offer.
    EXPECT_FALSE(question.alternative);
    // The callback passed in runs on this answer and not when the question is put up.
    question.confirm();
    EXPECT_EQ(confirmed, 1);
    // The remap being edited is left out of its own lookup.
    model->dialog = std::nullopt;
    EXPECT_FALSE(model->showTargetConflict(key(40, kCommand, "K"), other.id, [] {}));
}

TEST_F(RemapQuestionsTest, SourceConflictsOfferWhatTheConflictAllows) {
    // No replacement is set, so nothing can be removed to free the key. The dialog then has no
    // confirm action even though a callback is passed in, and it only asks for another shortcut.
    ShortcutConflict blocking;
    blocking.title = "Crop, Masking";
    auto noConfirm = model->keyConflictDialog(key(40, kCommand, "K"), blocking, KeyRole::source, [] {}, std::nullopt);
    EXPECT_FALSE(noConfirm.confirm);
    EXPECT_EQ(noConfirm.detail, "Assigned to \u201cCrop, Masking\u201d. Choose a different shortcut.");

    // Has both a localized and an English title; the text below uses the English one, "Crop" and
    // not "Ausschnitt".
    ShortcutConflict english;
    english.title = "Ausschnitt";
    english.englishTitle = "Crop";
    // Naming what would be replaced is what makes confirming possible, and it brings in the
    // sentence about the removed custom shortcut.
    english.replacement = ShortcutConflict::Replacement::command("crop");
    // Adds the explanation that one of the commands is active everywhere.
    english.broadScope = true;
    model->showHint("Hint");
    auto replace = model->keyConflictDialog(key(40, kCommand, "K"), english, KeyRole::source, [] {},
                                            ShortcutDialog::Alternative{"Keep Both\u2026", [] { return ShortcutDialog(); }});
    EXPECT_FALSE(model->activeHint()) << "building it clears the hint";
    EXPECT_TRUE(replace.confirm);
    EXPECT_EQ(replace.detail, "Assigned to \u201cCrop\u201d. The previous custom shortcut will be removed. One of the commands is not "
                              "tied to a specific Lightroom module, so Kestrune treats it as active everywhere. Choose which "
                              "one keeps this key, or move the old one.");
    // The alternative passed in is offered beside the replacement.
    ASSERT_TRUE(replace.alternative);
}

TEST_F(RemapQuestionsTest, MovingTheOtherOwnerToAFreeKey) {
    // Masking holds the key to be assigned and is the one to move; dust holds Command-L so that
    // there is an occupied key to try in the picker.
    storeState({{"masking", key(40, kCommand, "K")}, {"dust", key(37, kCommand, "L")}});
    auto conflict = KeyboardAssignments::assignmentConflict(key(40, kCommand, "K"), KeyRole::source, std::nullopt, std::nullopt,
                                                            std::nullopt, defaults(), true);
    ASSERT_TRUE(conflict);
    int continued = 0;
    // The dialog is returned and not shown. The callback is the rest of the caller's work and must
    // wait until the other owner has moved.
    auto question = model->keepBothDialog(*conflict, key(40, kCommand, "K"), [&] { ++continued; });
    // The other owner is named as its row in the editor reads.
    EXPECT_EQ(model->commandTitle(*KeyboardAssignments::command("masking", defaults())), "Open/close Masking");
    EXPECT_EQ(question.title, "Move \u201cOpen/close Masking\u201d to another key");
    EXPECT_EQ(question.confirmLabel, "Move and Keep Both");
    ASSERT_TRUE(question.picker);
    // validate returns the reason against a key, or nothing if the key can be used. The key being
    // assigned gets a reason of its own, though it is also the one masking holds.
    EXPECT_EQ(question.picker->validate(key(40, kCommand, "K")), "That is the key you are assigning. Choose another one.");
    EXPECT_EQ(question.picker->validate(key(37, kCommand, "L")), "This key is already used by \u201cSelect the Spot Removal tool\u201d. Choose a free one.");
    const auto free = key(111, kControl | kOption | kShift, "F12");
    EXPECT_FALSE(question.picker->validate(free));

    // Applying moves masking from Command-K to F12 with its modifiers and then runs the callback
    // once, so the caller goes on with Command-K free.
    question.picker->apply(free);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(model->bindings.get().at("masking"), free) << "the page re-read the assignments";

    // The conflict no longer fits: the key-taken notice, and the entered key is not taken.
    question.picker->apply(key(32, kCommand | kShift, "U"));
    // The question still describes masking on Command-K, which it left in the first apply. The
    // second apply therefore stops before the callback, and the count stays at 1.
    EXPECT_EQ(continued, 1);
    ASSERT_TRUE(model->dialog.get());
    EXPECT_EQ(model->dialog.get()->title, "That key is no longer free");
}

TEST_F(RemapQuestionsTest, TheLightroomCommandQuestion) {
    // The test counts on the first built-in command having the id "crop", which the stored keys
    // and the expected choices below use.
    const auto& crop = KeyboardCommand::builtIn()[0];
    const auto entered = key(15, 0, "R");
    struct Case {
        const char* name;
        AssignedShortcuts stored;
        std::optional<RecordedShortcut> source;
        // The part of the detail text after the sentence all cases share.
        std::string tail;
    };
    const std::string assign = " Assign your key to the command itself, or keep a remap that sends this key.";
    // Only a command key that would really be lost is worth a warning. With Command-L stored and
    // Command-K as the source, the text names Command-L as replaced. With no stored key, no source
    // yet, or the stored key as the source, the plain wording stays.
    const std::vector<Case> cases = {
        {"no key of its own", {}, key(40, kCommand, "K"), assign},
        {"no source yet", {{"crop", key(37, kCommand, "L")}}, std::nullopt, assign},
        {"its key is the source", {{"crop", key(37, kCommand, "L")}}, key(37, kCommand, "L"), assign},
        {"another key of its own", {{"crop", key(37, kCommand, "L")}}, key(40, kCommand, "K"),
         " Assigning your key to the command replaces its current key, \u2318L."},
    };
    for (const auto& c : cases) {
        // Replaces the whole stored state, so no key of the previous case is left over.
        storeState(c.stored);
        model->source = c.source;
        std::vector<std::optional<DraftAssignment>> choices;
        auto question = model->lightroomCommandDialog(entered, crop, [&](std::optional<DraftAssignment> choice) { choices.push_back(choice); });
        EXPECT_EQ(question.title, "Lightroom already uses this shortcut") << c.name;
        EXPECT_EQ(question.detail, "R runs \u201c" + model->commandTitle(crop) + "\u201d in Lightroom." + c.tail) << c.name;
        std::vector<std::string> labels;
        for (const auto& button : question.buttons()) labels.push_back(button.label);
        EXPECT_EQ(labels, (std::vector<std::string>{"Cancel", "Keep Remap", "Assign to Command"})) << c.name;
        // Both answers are run on the same question. Confirming reports the command and the
        // secondary button reports the remap, so the order of the choices shows which button means
        // what.
        question.confirm();
        question.secondary->action();
        EXPECT_EQ(choices, (std::vector<std::optional<DraftAssignment>>{DraftAssignment::command("crop"), DraftAssignment::remap()}));
    }
}

TEST_F(RemapQuestionsTest, WhyAKeyIsNotFree) {
    storeState({{"masking", key(40, kCommand, "K")}});
    // The first key is the candidate and the second the key being assigned; the reason returned is
    // about the candidate.
    EXPECT_EQ(model->freeKeyReason(key(40, kCommand, "K"), key(37, kCommand, "L")),
              "This key is already used by \u201cOpen/close Masking\u201d. Choose a free one.");
    // Command-L is not stored for anything, so it is refused only for being the key now being
    // assigned.
    EXPECT_EQ(model->freeKeyReason(key(37, kCommand, "L"), key(37, kCommand, "L")),
              "That is the key you are assigning. Choose another one.");
    EXPECT_FALSE(model->freeKeyReason(key(111, kControl | kOption | kShift, "F12"), key(37, kCommand, "L")));
    // Free of assignments, but Lightroom's own key for a command.
    EXPECT_EQ(model->freeKeyReason(key(31, kCommand | kShift, "O"), key(37, kCommand, "L")),
              "Lightroom already uses this key for \u201cOpen catalog\u201d. Choose another one.");
}

}  // namespace
}  // namespace kestrune
