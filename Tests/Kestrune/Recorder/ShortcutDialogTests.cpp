/*
 * Tests the shortcut dialogs as plain values, with no window involved. A dialog's fields decide
 * its buttons, a button with an optional picked key becomes an outcome, and the outcome yields the
 * action to run, if there is one. Other tests offer keys to the picking state, check the spacing
 * of compact titles, and build the conflict dialogs from a ShortcutConflict, comparing whole
 * sentences. Button lists are turned into Shown rows first, so that they can be written as tables
 * and compared as vectors. The tests share helpers but no mutable state.
 */
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Recorder/ShortcutConflictDialogs.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Role = ShortcutDialog::Button::Role;
using OutcomeKind = ShortcutDialog::Outcome::Kind;

// The button fields under test, in a form that can be compared and printed. Both flags default to
// false so that table rows can leave them out: {Role::confirm, "Delete", true} is destructive and
// needs no picked key.
struct Shown {
    Role role;
    std::string label;
    bool destructive = false;
    bool needsPickedKey = false;
};

std::vector<Shown> shownButtons(const std::vector<ShortcutDialog::Button>& buttons) {
    std::vector<Shown> result;
    for (const auto& button : buttons) result.push_back({button.role, button.label, button.destructive, button.needsPickedKey});
    return result;
}

// Has to cover every field of Shown. A field added to the struct but not here could differ without
// failing a test.
bool operator==(const Shown& a, const Shown& b) {
    return a.role == b.role && a.label == b.label && a.destructive == b.destructive && a.needsPickedKey == b.needsPickedKey;
}

// Lets a failed comparison print readable rows: the role's number, a colon and the label, then "!"
// for destructive and "?" for needsPickedKey. A destructive "Delete" button ends in ":Delete!".
std::ostream& operator<<(std::ostream& out, const Shown& button) {
    return out << static_cast<int>(button.role) << ":" << button.label << (button.destructive ? "!" : "")
               << (button.needsPickedKey ? "?" : "");
}

// Accepts whatever key it is given, because an empty result from validate means no objection, and
// does nothing on apply. That is enough where only the presence of a picker matters.
ShortcutDialog::KeyPicker acceptingPicker() {
    return {[](const RecordedShortcut&) { return std::nullopt; }, [](const RecordedShortcut&) {}};
}

// Each dialog is checked twice, as a sheet and as a modal question. The two lists differ only in
// the rows that have a confirm label but neither an action nor a picker.
TEST(ShortcutDialogTest, ButtonsPerPresenter) {
    const auto noop = [] {};
    struct Case {
        const char* name;
        ShortcutDialog dialog;
        std::vector<Shown> sheet;
        std::vector<Shown> modal;  // runModal answers on a copy with answeredByCaller
    };
    std::vector<Case> cases;
    {
        // With no field set there is still one button, so the notice can be dismissed.
        ShortcutDialog notice;
        cases.push_back({"a notice", notice, {{Role::cancel, "OK"}}, {{Role::cancel, "OK"}}});
    }
    {
        // No cancel label is set: it reads "Cancel" because there is an action to refuse, where
        // the bare notice reads "OK".
        ShortcutDialog question;
        question.confirmLabel = "Delete";
        question.confirm = noop;
        question.destructive = true;
        cases.push_back({"a confirm action", question, {{Role::cancel, "Cancel"}, {Role::confirm, "Delete", true}},
                         {{Role::cancel, "Cancel"}, {Role::confirm, "Delete", true}}});
    }
    {
        // The sheet leaves "Clear" out, since pressing it would have nothing to run. The modal
        // form keeps it, because there the caller acts on the answer.
        ShortcutDialog clear;
        clear.confirmLabel = "Clear";
        clear.cancelLabel = "Cancel";
        clear.destructive = true;
        cases.push_back({"a label without action", clear, {{Role::cancel, "Cancel"}},
                         {{Role::cancel, "Cancel"}, {Role::confirm, "Clear", true}}});
    }
    {
        // A confirm label alone does not turn the default "OK" into "Cancel", not even in the
        // modal form, where "Quit" stands beside it. A caller that wants "Cancel" has to set
        // cancelLabel, as the case above does.
        ShortcutDialog yesNo;
        yesNo.confirmLabel = "Quit";
        cases.push_back({"no cancel label, no action", yesNo, {{Role::cancel, "OK"}}, {{Role::cancel, "OK"}, {Role::confirm, "Quit"}}});
    }
    {
        // The picker stands in for the confirm action, so the button shows in both forms and waits
        // for a key. It comes out as not destructive although the dialog sets that flag.
        ShortcutDialog picking;
        picking.confirmLabel = "Move and Keep Both";
        picking.destructive = true;
        picking.picker = acceptingPicker();
        const std::vector<Shown> buttons = {{Role::cancel, "Cancel"}, {Role::confirm, "Move and Keep Both", false, true}};
        cases.push_back({"a picker", picking, buttons, buttons});
    }
    {
        // The buttons come as cancel, alternative, secondary, confirm, whatever order the fields
        // are set in. An explicit cancelLabel replaces the default wording.
        ShortcutDialog all;
        all.confirmLabel = "Assign to Command";
        all.confirm = noop;
        all.cancelLabel = "Not now";
        all.alternative = ShortcutDialog::Alternative{"Keep Both\u2026", [] { return ShortcutDialog(); }};
        all.secondary = ShortcutDialog::Secondary{"Keep Remap", noop};
        const std::vector<Shown> buttons = {
            {Role::cancel, "Not now"}, {Role::alternative, "Keep Both\u2026"}, {Role::secondary, "Keep Remap"}, {Role::confirm, "Assign to Command"}};
        cases.push_back({"every choice, left to right", all, buttons, buttons});
    }
    for (auto& c : cases) {
        EXPECT_EQ(shownButtons(c.dialog.buttons()), c.sheet) << c.name;
        // Must follow the sheet check: set earlier, the flag would make both checks look at the
        // modal form. It changes the table's own dialog, which is why the loop takes each case by
        // non-const reference.
        c.dialog.answeredByCaller = true;
        EXPECT_EQ(shownButtons(c.dialog.buttons()), c.modal) << c.name;
    }
}

// Covers the two steps from a press to its effect. The static answer turns a button and a key into
// an outcome without looking at a dialog, and consequence then finds the matching action in the
// dialog.
TEST(ShortcutDialogTest, AnswersRunOnlyTheirOwnActions) {
    std::vector<std::string> ran;
    ShortcutDialog dialog;
    dialog.confirm = [&] { ran.push_back("confirm"); };
    dialog.secondary = ShortcutDialog::Secondary{"More", [&] { ran.push_back("secondary"); }};
    // validate is null on purpose: carrying out a picked key needs only apply.
    dialog.picker = ShortcutDialog::KeyPicker{nullptr, [&](const RecordedShortcut& key) { ran.push_back("apply " + key.keyName); }};
    dialog.alternative = ShortcutDialog::Alternative{"Other", [&] {
                                                         ran.push_back("next");
                                                         return ShortcutDialog();
                                                     }};
    const RecordedShortcut k{40, RecordedShortcut::kCommand, "K"};

    // Cancel dismisses even when a key has been picked.
    EXPECT_EQ(ShortcutDialog::answer({Role::cancel, "Cancel"}, k), ShortcutDialog::Outcome::dismiss());
    EXPECT_EQ(ShortcutDialog::answer({Role::confirm, "Move", false, true}, k), ShortcutDialog::Outcome::picked(k));
    // A button that needs a key but gets none counts as a dismissal, not as a plain confirmation,
    // so confirm does not run by mistake.
    EXPECT_EQ(ShortcutDialog::answer({Role::confirm, "Move", false, true}, std::nullopt), ShortcutDialog::Outcome::dismiss());
    EXPECT_EQ(ShortcutDialog::answer({Role::confirm, "OK"}, std::nullopt), ShortcutDialog::Outcome::confirmed());

    // Five outcomes leave three entries in the log. Dismissing adds none, and neither does the
    // alternative: its follow-up dialog is not built here, or "next" would appear.
    for (auto outcome : {ShortcutDialog::Outcome::dismiss(), ShortcutDialog::Outcome::chosenAlternative(),
                         ShortcutDialog::Outcome::confirmed(), ShortcutDialog::Outcome::chosenSecondary(),
                         ShortcutDialog::Outcome::picked(k)}) {
        if (auto action = dialog.consequence(outcome)) action();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"confirm", "secondary", "apply K"}));

    // Absent actions are skipped.
    ShortcutDialog bare;
    // The picker exists but both its functions are empty. The result must test false, so that the
    // caller's check skips it instead of calling an empty function.
    bare.picker = ShortcutDialog::KeyPicker{};
    for (auto outcome : {ShortcutDialog::Outcome::confirmed(), ShortcutDialog::Outcome::chosenSecondary(),
                         ShortcutDialog::Outcome::picked(k)}) {
        EXPECT_FALSE(bare.consequence(outcome)) << static_cast<int>(outcome.kind);
    }
}

TEST(ShortcutDialogTest, CannotAssignAndFreeKeyReasons) {
    auto notice = ShortcutDialog::cannotAssign({"\u2318W"}, false);
    EXPECT_EQ(notice.title, "This key cannot be assigned");
    EXPECT_EQ(notice.keys, (std::vector<std::string>{"\u2318W"}));
    EXPECT_TRUE(notice.existingKeys.empty());
    EXPECT_EQ(notice.detail, "Choose a key without modifiers.");
    EXPECT_EQ(shownButtons(notice.buttons()), (std::vector<Shown>{{Role::cancel, "OK"}}));
    // No keys in gives an empty list, not one blank entry.
    EXPECT_TRUE(ShortcutDialog::cannotAssign({}, true).keys.empty());

    using FreeKeyIssue = KeyboardAssignments::FreeKeyIssue;
    // Each kind of issue has its own sentence, and the name it carries goes in as it stands. The
    // name in the last row begins with words that ownerName rewords in English-only mode, so it
    // would come out changed if the rewording ran over the finished sentence.
    const std::tuple<FreeKeyIssue, bool, std::string> cases[] = {
        {KeyboardAssignments::UsedBy{"Crop"}, false, "This key is already used by \u201cCrop\u201d. Choose a free one."},
        {KeyboardAssignments::LightroomUses{"Show Clipping"}, true,
         "Lightroom already uses this key for \u201cShow Clipping\u201d. Choose another one."},
        {KeyboardAssignments::SameKey{}, true, "That is the key you are assigning. Choose another one."},
        // The title goes in after the English rule: it is not reworded, and a "%@" in it stays.
        {KeyboardAssignments::UsedBy{"Key already assigned: %@"}, true,
         "This key is already used by \u201cKey already assigned: %@\u201d. Choose a free one."},
    };
    for (const auto& [issue, english, sentence] : cases) EXPECT_EQ(ShortcutDialog::reason(issue, english), sentence);
}

TEST(ShortcutDialogTest, PickingKeepsOnlyTheLastAcceptedKey) {
    ShortcutDialog::KeyPicker picker;
    // Refuses key code 40 and accepts the rest, so below K is the refused key and L, code 37, the
    // accepted one.
    picker.validate = [](const RecordedShortcut& key) -> std::optional<std::string> {
        if (key.keyCode == 40) return std::string("That is the key you are assigning. Choose another one.");
        return std::nullopt;
    };
    ShortcutDialogPicking picking(picker);
    // Before the first offer there is neither a key nor an error, which keeps "nothing pressed
    // yet" apart from "refused".
    EXPECT_FALSE(picking.picked());
    EXPECT_FALSE(picking.error());
    picking.offer({40, 0, "K"});
    EXPECT_FALSE(picking.picked());
    EXPECT_EQ(picking.error(), "That is the key you are assigning. Choose another one.");
    picking.offer({37, 0, "L"});
    // An accepted key also clears the error left by the refusal before it.
    EXPECT_EQ(picking.picked(), (RecordedShortcut{37, 0, "L"}));
    EXPECT_FALSE(picking.error());
    picking.offer({40, 0, "K"});
    EXPECT_FALSE(picking.picked()) << "a rejected key after an accepted one disables confirming again";
    EXPECT_TRUE(picking.error());
}

// Only modifier glyphs at the start get a thin space, U+2009, after them. "⌘⇧K" has two and gains
// two spaces; in "K⌘" the glyph follows a letter and gains none.
TEST(CompactShortcutTitleTest, ThinSpacesAfterEachLeadingGlyph) {
    const std::pair<std::string, std::string> cases[] = {
        {"\u2318\u21e7K", "\u2318\u2009\u21e7\u2009K"},
        {"\u2303\u2325\u21e7\u2318F5", "\u2303\u2009\u2325\u2009\u21e7\u2009\u2318\u2009F5"},
        {"F5", "F5"},
        {"", ""},
        {"K\u2318", "K\u2318"},
    };
    for (const auto& [label, compact] : cases) EXPECT_EQ(compactShortcutTitle(label), compact) << label;
}

// Builds a conflict owned by "Crop". With no replacement and advisory false it is the blocking
// kind, which leaves the user nothing but to cancel.
ShortcutConflict conflict(std::optional<ShortcutConflict::Replacement> replacement, bool advisory, bool broad = false) {
    ShortcutConflict made;
    made.title = "Crop";
    made.replacement = std::move(replacement);
    made.advisory = advisory;
    made.broadScope = broad;
    return made;
}

// The detail is put together from the owner's name, an ending chosen by the kind of conflict, and
// the broad-scope text if it applies. Advisory is decided before the replacement: a conflict with
// both says that both assignments stay.
TEST(ShortcutConflictDialogsTest, SentencesAndButtonsByConflict) {
    // Begins with a space because it is appended to a finished sentence.
    const std::string broad = " One of the commands is not tied to a specific Lightroom module, so Kestrune treats it as "
                              "active everywhere. Choose which one keeps this key, or move the old one.";
    // The sentences name the conflict's title and not this identifier, so a random one will do.
    const auto remap = ShortcutConflict::Replacement::remap(Uuid::random());
    const auto command = ShortcutConflict::Replacement::command("crop");
    struct Case {
        const char* name;
        ShortcutConflict conflict;
        KeyRole role;
        std::string detail;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases = {
        {"another command's key", conflict(command, false), KeyRole::source,
         "Assigned to \u201cCrop\u201d. The previous custom shortcut will be removed.", {"Cancel", "Replace Anyway"}},
        {"another remap's key", conflict(remap, false), KeyRole::source,
         "Assigned to \u201cCrop\u201d. The previous remap will be turned off.", {"Cancel", "Replace Anyway"}},
        {"advisory", conflict(std::nullopt, true), KeyRole::source, "Assigned to \u201cCrop\u201d. Both assignments will stay active.",
         {"Cancel", "Keep Both"}},
        {"advisory target", conflict(std::nullopt, true), KeyRole::target,
         "Assigned to \u201cCrop\u201d. This key is sent to Lightroom as it is: remaps and commands set on it do not apply "
         "to it. Both assignments stay active.",
         {"Cancel", "Keep Both"}},
        {"blocking", conflict(std::nullopt, false), KeyRole::source, "Assigned to \u201cCrop\u201d. Choose a different shortcut.",
         {"Cancel"}},
        // "Keep Both" removes nothing, so an advisory conflict never says something will be removed.
        {"advisory with a replacement", conflict(command, true), KeyRole::source,
         "Assigned to \u201cCrop\u201d. Both assignments will stay active.", {"Cancel", "Keep Both"}},
        {"broad scope", conflict(command, false, true), KeyRole::source,
         "Assigned to \u201cCrop\u201d. The previous custom shortcut will be removed." + broad, {"Cancel", "Replace Anyway"}},
    };
    for (const auto& c : cases) {
        // The empty lambda is a real action, without which the sheet would show no confirm button.
        // The blocking case gets it too and still expects only "Cancel", so inUse itself has to
        // withhold it. Passing no alternative keeps "Keep Both…" out of the lists.
        auto dialog = ShortcutConflictDialogs::inUse("\u2318K", c.conflict, c.role, false, [] {}, std::nullopt);
        EXPECT_EQ(dialog.title, "Shortcut already in use") << c.name;
        EXPECT_EQ(dialog.keys, (std::vector<std::string>{"\u2318K"})) << c.name;
        EXPECT_EQ(dialog.detail, c.detail) << c.name;
        std::vector<std::string> labels;
        for (const auto& button : dialog.buttons()) labels.push_back(button.label);
        EXPECT_EQ(labels, c.buttons) << c.name;
    }
}

TEST(ShortcutConflictDialogsTest, OwnerNameInEnglishOnlyMode) {
    ShortcutConflict owner = conflict(ShortcutConflict::Replacement::command("x"), false);
    // Starts with words that are reworded in English-only mode: "Key already assigned: Crop"
    // becomes "Shortcut already assigned: Crop". Outside that mode the title stays as it is.
    owner.title = "Key already assigned: Crop";
    owner.existingRemapKeys = {"\u2303K", "\u2318K"};
    EXPECT_EQ(ShortcutConflictDialogs::ownerName(owner, false), "Key already assigned: Crop");
    EXPECT_EQ(ShortcutConflictDialogs::ownerName(owner, true), "Shortcut already assigned: Crop");
    // An English title, once set, wins over the reworded one.
    owner.englishTitle = "custom remap";
    EXPECT_EQ(ShortcutConflictDialogs::ownerName(owner, true), "custom remap");

    auto dialog = ShortcutConflictDialogs::inUse("\u2318K", owner, KeyRole::source, true, [] {},
                                                 ShortcutDialog::Alternative{"Keep Both\u2026", [] { return ShortcutDialog(); }});
    // The owner's remap keys are passed on in their order, apart from the contested key in
    // dialog.keys.
    EXPECT_EQ(dialog.existingKeys, owner.existingRemapKeys);
    EXPECT_EQ(dialog.detail, "Assigned to \u201ccustom remap\u201d. The previous custom shortcut will be removed.");
    // Uses the same owner name as the first dialog, so both speak of "custom remap".
    auto move = ShortcutConflictDialogs::keepBoth(owner, true, acceptingPicker());
    EXPECT_EQ(move.title, "Move \u201ccustom remap\u201d to another key");
    EXPECT_EQ(move.detail, "Press a free key for the existing assignment. The key you entered goes to the new one.");
    EXPECT_EQ(shownButtons(move.buttons()), (std::vector<Shown>{{Role::cancel, "Cancel"}, {Role::confirm, "Move and Keep Both", false, true}}));
}

}  // namespace
}  // namespace kestrune
