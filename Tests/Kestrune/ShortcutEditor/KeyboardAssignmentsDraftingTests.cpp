/*
 * Follows a remap draft from the first key entered to what is stored. The model holds the draft as
 * source, target, note and choice; setting a key accepts it at once or leaves it out until the
 * question in model->dialog is confirmed. Approvals given that way stay with the draft, and
 * saveRemap checks the keys again before it writes, because assignments can change in between. The
 * tests look at the draft and at the stored state separately, which tells an accepted key from a
 * written one. Several clear the dialog between steps so that a later title belongs to the later
 * step.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "EditorPageTest.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::kOption;
using testing::kShift;
using testing::key;

// Source and target share key code 40 and differ only in their modifiers, which is enough to make
// them a valid pair.
const RecordedShortcut kDraftSource = key(40, kControl, "K");
const RecordedShortcut kDraftTarget = key(40, kCommand, "K");
const RecordedShortcut kOpenCatalog = key(31, kCommand | kShift, "O");  // Lightroom's own key for "Open catalog"
// No assignment holds this key until a test stores one for it.
const RecordedShortcut kDraftFree = key(111, kControl | kOption | kShift, "F12");

class RemapDraftTest : public testing::EditorPageTest {
protected:
    // Returns an empty string when no dialog is up, so a comparison fails with a readable value
    // instead of reading a missing dialog.
    std::string dialogTitle() const { return model->dialog.get() ? model->dialog.get()->title : std::string(); }
};

TEST_F(RemapDraftTest, HintsFollowTheDraft) {
    const std::string both = "Enter both shortcuts to add a remap.";
    EXPECT_EQ(model->draftPairHint(), both);
    EXPECT_EQ(model->draftNoteHint(), KeyboardAssignmentsModel::kDraftNoteHint);
    // The fields are set directly here, past the checks of setDraftSource and setDraftTarget, so
    // that even a pair those would refuse can reach the hints.
    model->source = kDraftSource;
    EXPECT_EQ(model->draftPairHint(), both);
    // Same key code and modifiers as the source under another name, so it still counts as the same
    // key.
    model->target = key(40, kControl, "other name");
    EXPECT_EQ(model->draftPairHint(), "Choose different source and target keys.") << "names are not compared";
    model->target = kDraftTarget;
    EXPECT_FALSE(model->draftPairHint()) << "the same key code with other modifiers is another key";
    EXPECT_FALSE(model->draftNoteHint());
    model->draftNote = "typed";
    model->draftChoice = DraftAssignment::command("crop");
    EXPECT_EQ(model->draftNoteHint(), "Lightroom sets the name of this command.") << "the description would be dropped";
    // Only the hint changes: the typed text stays in the draft even though the command choice
    // would not use it.
    EXPECT_EQ(model->draftNote.get(), "typed");

    // Blank space is cut from both ends only, and a note with nothing left becomes no note. This
    // covers more than ASCII: the last entry loses its leading no-break space and trailing line
    // separator but keeps the ideographic space between its words, just as "a  b" keeps both
    // spaces.
    for (const auto& [note, normalized] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"", std::nullopt}, {" \n\t ", std::nullopt}, {"  Soft light \n", "Soft light"}, {"a  b", "a  b"},
             {"\u00A0", std::nullopt}, {"\u3000\u2028\u2029", std::nullopt}, {"\u00A0Soft\u3000light\u2028", "Soft\u3000light"}}) {
        EXPECT_EQ(KeyboardAssignmentsModel::normalizedNote(note), normalized) << note;
    }
}

TEST_F(RemapDraftTest, KeysThatCannotPairAreRefusedWithANotice) {
    model->setDraftSource(kDraftSource);
    EXPECT_EQ(model->source.get(), kDraftSource);
    // The target equals the accepted source, so it is refused and stays empty.
    model->setDraftTarget(kDraftSource);
    EXPECT_EQ(dialogTitle(), "Choose a different shortcut");
    EXPECT_FALSE(model->target.get());

    model->dialog = std::nullopt;
    for (const auto& system : {key(53, 0, "Esc"), key(57, 0, "Caps"), key(63, 0, "fn")}) {
        model->setDraftTarget(system);
        EXPECT_EQ(dialogTitle(), "This key cannot be a remap target") << system.label();
        EXPECT_FALSE(model->target.get());
    }
    model->setDraftTarget(kDraftTarget);
    model->dialog = std::nullopt;
    // The same rule from the other side: with the target already set, a source equal to it is
    // refused.
    model->setDraftSource(kDraftTarget);
    EXPECT_EQ(dialogTitle(), "Choose a different shortcut");
    EXPECT_EQ(model->source.get(), kDraftSource) << "the source keeps its key";

    // Clearing keeps the note; clearing the source drops its approvals.
    model->draftNote = "kept";
    // Put in by hand to stand for approvals given earlier, so that there is something for clearing
    // the source to drop.
    model->approvedNativeIDs = std::set<std::string>{"x"};
    model->clearDraftSource();
    model->clearDraftTarget();
    EXPECT_FALSE(model->source.get() || model->target.get());
    EXPECT_TRUE(model->approvedNativeIDs.get().empty());
    EXPECT_EQ(model->draftNote.get(), "kept");
}

TEST_F(RemapDraftTest, AddWritesTheRemapFirstAndStartsANewDraft) {
    // Uses other keys than the draft, so it raises no question and only shows where the new remap
    // goes.
    const auto older = testing::remap(key(2, kControl, "D"), key(2, kCommand, "D"));
    storeState({}, {older});
    // Set so that its being emptied after the save can be seen; a search left in place could hide
    // the new row.
    model->setSearch("remap");
    model->setDraftSource(kDraftSource);
    model->setDraftTarget(kDraftTarget);
    model->draftNote = "  Soft light  ";
    model->saveRemap();

    const auto remaps = stored().remaps;
    ASSERT_EQ(remaps.size(), 2u);
    // The new remap goes in front of the older one.
    EXPECT_EQ(remaps[0].source, kDraftSource);
    EXPECT_EQ(remaps[0].target, kDraftTarget);
    EXPECT_TRUE(remaps[0].enabled);
    EXPECT_EQ(remaps[0].note, "Soft light");
    EXPECT_EQ(remaps[1], older);
    EXPECT_EQ(model->remaps(), remaps);
    ASSERT_FALSE(model->recent.get().empty());
    // The id comes from the stored remap, since the test does not choose it.
    EXPECT_EQ(model->recent.get().front(), RecentShortcut::remap(remaps[0].id));
    EXPECT_FALSE(model->source.get() || model->target.get() || model->draftChoice.get());
    EXPECT_EQ(model->draftNote.get(), "");
    EXPECT_EQ(model->search(), "");

    // A blank description is no note; a draft that is not ready writes nothing.
    model->setDraftSource(key(3, kControl, "F"));
    // Only the source is set, so the draft is not ready and the count stays at 2.
    model->saveRemap();
    EXPECT_EQ(stored().remaps.size(), 2u);
    model->setDraftTarget(key(3, kCommand, "F"));
    model->draftNote = "   ";
    model->saveRemap();
    EXPECT_FALSE(stored().remaps[0].note);
}

TEST_F(RemapDraftTest, AnApprovedReplacementIsCarriedOutAndALaterChangeAsksAgain) {
    // Masking holds the very key the draft will use as its source.
    storeState({{"masking", kDraftSource}});
    model->setDraftSource(kDraftSource);
    EXPECT_EQ(dialogTitle(), "Shortcut already in use");
    EXPECT_FALSE(model->source.get());
    // Confirming accepts the key and remembers the replacement on the draft. Nothing is removed
    // yet; that waits for saveRemap, so a draft that is dropped costs masking nothing.
    model->dialog.get()->confirm();
    EXPECT_EQ(model->source.get(), kDraftSource);
    ASSERT_TRUE(model->sourceReplacement.get());
    model->setDraftTarget(kDraftTarget);
    model->saveRemap();
    EXPECT_FALSE(stored().commands.count("masking")) << "the other owner's key was removed";
    EXPECT_EQ(stored().remaps.size(), 1u);

    // Another assignment takes the source after it was accepted: Add asks anew and writes nothing.
    model->dialog = std::nullopt;
    // The key is free at this moment and is accepted without a question.
    model->setDraftSource(kDraftFree);
    model->setDraftTarget(key(3, kCommand, "F"));
    model->draftNote = "stays";
    // Dust takes the key behind the draft's back; the stored remaps are passed along because
    // storeState replaces the whole state.
    storeState({{"dust", kDraftFree}}, stored().remaps);
    model->saveRemap();
    // The source is taken out until the new question is answered, while the target and the note
    // stay so that they need not be entered again.
    EXPECT_FALSE(model->source.get());
    EXPECT_EQ(dialogTitle(), "Shortcut already in use");
    EXPECT_EQ(model->target.get(), key(3, kCommand, "F"));
    EXPECT_EQ(model->draftNote.get(), "stays");
    EXPECT_EQ(stored().remaps.size(), 1u);
}

TEST_F(RemapDraftTest, ATargetThatRunsALightroomCommandCanGoToTheCommand) {
    model->setDraftSource(kDraftSource);
    model->draftNote = "typed";
    model->setDraftTarget(kOpenCatalog);
    EXPECT_EQ(dialogTitle(), "Lightroom already uses this shortcut");
    EXPECT_FALSE(model->target.get()) << "nothing accepted before the answer";
    model->dialog.get()->confirm();  // "Assign to Command"
    ASSERT_TRUE(model->draftChoice.get() && model->draftChoice.get()->commandID);
    // Read from the draft because the test does not know the id in advance; it is used again for
    // the final save.
    const std::string command = *model->draftChoice.get()->commandID;
    EXPECT_EQ(model->target.get(), kOpenCatalog);
    EXPECT_EQ(model->draftNoteHint(), "Lightroom sets the name of this command.");

    // Lightroom no longer uses the key for that command: the choice goes, the keys stay.
    model->draftChoice = DraftAssignment::command("menu.other");
    model->saveRemap();
    EXPECT_EQ(dialogTitle(), "The Lightroom command changed");
    EXPECT_EQ(model->dialog.get()->keys, std::vector<std::string>{"\u21e7\u2318O"});
    EXPECT_FALSE(model->draftChoice.get());
    EXPECT_EQ(model->source.get(), kDraftSource);

    // Starts from another filter, so the switch to mine after the save can be seen.
    model->selectFilter(KeyboardAssignmentsModel::Filter::all);
    // The choice is passed in because the last save cleared it from the draft. The source,
    // Control-K, becomes the command's own key, and the target only served to find the command.
    model->saveRemap(DraftAssignment::command(command));
    EXPECT_TRUE(stored().remaps.empty()) << "no remap";
    EXPECT_EQ(stored().commands.at(command), kDraftSource);
    EXPECT_EQ(model->filter(), KeyboardAssignmentsModel::Filter::mine);
    EXPECT_EQ(model->recent.get().front(), RecentShortcut::command(command));
    EXPECT_EQ(model->draftNote.get(), "");
}

TEST_F(RemapDraftTest, ASourceLightroomUsesIsOverriddenOrKeptReachable) {
    model->setDraftSource(kOpenCatalog);
    ASSERT_EQ(dialogTitle(), "Override Lightroom shortcut?");
    // Kept as a copy because the dialog is cleared below while its alternative is still to be
    // used.
    const auto question = *model->dialog.get();
    EXPECT_EQ(question.detail, "Lightroom uses this shortcut for Open catalog. Kestrune will run the new action when you add this assignment.");
    EXPECT_EQ(question.confirmLabel, "Replace");
    EXPECT_EQ(question.cancelTitle(), "Cancel");
    question.confirm();
    EXPECT_EQ(model->source.get(), kOpenCatalog);
    // The approval is kept with the draft, so the save need not ask about the same Lightroom
    // command again.
    EXPECT_EQ(model->approvedNativeIDs.get().size(), 1u);

    // Keep both: a free key sends Lightroom's shortcut on, and the entered key is accepted at once.
    model->clearDraftSource();
    // Returns to the state before the answer, so that the other way out can be tried from the same
    // question.
    model->dialog = std::nullopt;
    ASSERT_TRUE(question.alternative);
    // Builds the follow-up question and hands it back without writing anything.
    auto keepBoth = question.alternative->next();
    EXPECT_EQ(keepBoth.title, "Move \u201cOpen catalog\u201d to another key");
    EXPECT_EQ(keepBoth.confirmLabel, "Move and Keep Both");
    ASSERT_TRUE(keepBoth.picker);
    EXPECT_TRUE(keepBoth.picker->validate(kOpenCatalog));
    EXPECT_FALSE(keepBoth.picker->validate(kDraftFree));
    // Writes a remap from the free key to Shift-Command-O, which keeps Lightroom's command
    // reachable, and then accepts Shift-Command-O as the draft's source. The draft itself is not
    // stored yet, so there is one remap.
    keepBoth.picker->apply(kDraftFree);
    ASSERT_EQ(stored().remaps.size(), 1u);
    EXPECT_EQ(stored().remaps[0].source, kDraftFree);
    EXPECT_EQ(stored().remaps[0].target, kOpenCatalog);
    EXPECT_EQ(stored().remaps[0].note, "Lightroom: Open catalog");
    EXPECT_FALSE(model->dialog.get()) << "the remap just written is not asked about again: " << dialogTitle();
    EXPECT_EQ(model->source.get(), kOpenCatalog);

    // And the draft saves with that approval.
    model->setDraftTarget(kDraftTarget);
    model->saveRemap();
    EXPECT_FALSE(model->dialog.get()) << dialogTitle();
    EXPECT_EQ(stored().remaps.size(), 2u);
    // The draft's remap goes in front. Shift-Command-O now sends Command-K, and the remap behind
    // it still sends Lightroom's own shortcut from the free key.
    EXPECT_EQ(stored().remaps[0].source, kOpenCatalog);
}

}  // namespace
}  // namespace kestrune
