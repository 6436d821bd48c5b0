// The shortcut editor's row for a new remap: its two keys, the questions they raise, and the save.
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Recorder/ShortcutConflictDialogs.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// A set, so comparing two lookups ignores order and repeats.
std::set<std::string> idsOf(const std::vector<KeyboardCommand>& commands) {
    std::set<std::string> ids;
    for (const auto& command : commands) ids.insert(command.id);
    return ids;
}

ShortcutDialog okNotice(std::string title, const RecordedShortcut& key, std::string detail) {
    ShortcutDialog notice;
    notice.title = std::move(title);
    notice.keys = {englishLabel(key)};
    notice.detail = std::move(detail);
    notice.cancelLabel = "OK";
    return notice;
}

ShortcutDialog commandChangedNotice(const RecordedShortcut& target) {
    return okNotice("The Lightroom command changed", target,
                    "Lightroom no longer uses this key for the same command. Enter the key again.");
}

ShortcutDialog assignmentChangedNotice(const RecordedShortcut& source) {
    return okNotice("The assignment changed", source, "Someone else took this key in the meantime. Enter your key again.");
}

// Looks up who holds a key in the stored settings. `excluding` leaves out the command that is
// about to receive the key, and `remapID` leaves out one remap, so neither is reported as being in
// its own way.
std::optional<ShortcutConflict> sourceConflict(const RecordedShortcut& key, const std::optional<std::string>& excluding,
                                               const std::optional<Uuid>& remapID = std::nullopt) {
    return KeyboardAssignments::assignmentConflict(key, KeyRole::source, excluding, remapID, std::nullopt,
                                                   UserDefaults::standard(), true);
}

}  // namespace

// nullopt means the pair can be saved; saveRemap relies on this as its gate.
std::optional<std::string> KeyboardAssignmentsModel::draftPairHint() const {
    if (!source.get() || !target.get()) return std::string("Enter both shortcuts to add a remap.");
    if (sameKey(*source.get(), *target.get())) return std::string("Choose different source and target keys.");
    return std::nullopt;
}

std::optional<std::string> KeyboardAssignmentsModel::draftNoteHint() const {
    // A problem with the pair comes before the remark about the command. A draft that goes to a
    // command stores no remap and therefore no note.
    if (draftPairHint()) return std::string(kDraftNoteHint);
    if (draftChoice.get() && draftChoice.get()->commandID) return std::string(kCommandNamedHint);
    return std::nullopt;
}

// A note made of blanks counts as no note, so " a b " is stored as "a b" and "  " as nullopt.
std::optional<std::string> KeyboardAssignmentsModel::normalizedNote(const std::string& note) {
    std::string trimmed = Unicode::trimmed(note);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

void KeyboardAssignmentsModel::remember(const RecentShortcut& item) {
    recent = ShortcutEditRules::remembering(item, recent.get());
}

// Runs the key through three gates: equal to the target, held by another assignment, used by
// Lightroom. A gate that objects shows a dialog and returns, and the answer calls this method
// again with what was approved. For a key held by a remap and also used by one Lightroom command,
// the first call asks about the remap, the second about the command, and the third stores the key.
void KeyboardAssignmentsModel::setDraftSource(const RecordedShortcut& key, const std::optional<ShortcutConflict>& approved,
                                              const std::set<std::string>& nativeIDs) {
    if (target.get() && sameKey(*target.get(), key)) {
        showIdenticalKeysDialog(key);
        return;
    }
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    auto conflict = sourceConflict(key, std::nullopt);
    // The approval is the conflict itself and not a flag, so if another assignment has taken the
    // key in the meantime, the question is asked again.
    if (conflict && !(conflict == approved)) {
        std::optional<ShortcutDialog::Alternative> keepBoth;
        // Keeping both needs a holder that can be moved, which is what `replacement` stands for.
        if (conflict->replacement) {
            keepBoth = ShortcutDialog::Alternative{"Keep Both\u2026", [weak, conflict = *conflict, key]() -> ShortcutDialog {
                                                       auto model = weak.lock();
                                                       if (!model) return ShortcutDialog();
                                                       return model->keepBothDialog(conflict, key, [weak, key] {
                                                           // Starts again without approvals: the holder has
                                                           // moved away, and whatever else uses the key still
                                                           // has to be asked about.
                                                           if (auto again = weak.lock()) again->setDraftSource(key);
                                                       });
                                                   }};
        }
        dialog = keyConflictDialog(key, *conflict, KeyRole::source,
                                   [weak, key, conflict] {
                                       if (auto model = weak.lock()) model->setDraftSource(key, conflict);
                                   },
                                   std::move(keepBoth));
        return;
    }
    const auto choices = nativeChoices(key);
    const auto ids = idsOf(choices);
    // The approved set must match exactly. After approval of {A}, a lookup that now finds {A, B}
    // asks again. A key without Lightroom commands needs no approval.
    if (ids.empty() || ids == nativeIDs) {
        // The key and its two approvals are stored together, because saveRemap compares both with
        // fresh lookups.
        source = key;
        sourceReplacement = approved;
        approvedNativeIDs = ids;
        setActiveHint(std::nullopt);
        return;
    }
    dialog = overrideLightroomDialog(key, choices, approved);
}

ShortcutDialog KeyboardAssignmentsModel::overrideLightroomDialog(const RecordedShortcut& key,
                                                                 const std::vector<KeyboardCommand>& commands,
                                                                 const std::optional<ShortcutConflict>& approved) {
    std::string titles;
    for (const auto& command : commands) titles += (titles.empty() ? "" : ", ") + commandTitle(command);
    // The ids as the question names them; confirming approves exactly these and nothing that
    // Lightroom adds later.
    const auto ids = idsOf(commands);
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();

    ShortcutDialog question;
    question.title = "Override Lightroom shortcut?";
    question.keys = {englishLabel(key)};
    question.detail = "Lightroom uses this shortcut for " + titles + ". Kestrune will run the new action when you add this assignment.";
    question.confirmLabel = "Replace";
    question.confirm = [weak, key, approved, ids] {
        if (auto model = weak.lock()) model->setDraftSource(key, approved, ids);
    };
    question.alternative = ShortcutDialog::Alternative{"Keep Both\u2026", [weak, key, approved, ids, titles] {
        auto picker = freeKeyPicker(weak, key, [key, approved, ids, titles](KeyboardAssignmentsModel& model,
                                                                            const RecordedShortcut& picked) {
            auto& defaults = UserDefaults::standard();
            // Checked again on applying, as the settings may have changed since the picker
            // accepted the key. The entered key is tested too, because it becomes the target of
            // the kept remap and a system key cannot be one.
            if (KeyboardAssignments::freeKeyIssue(picked, key, defaults) || sameKey(picked, key) ||
                KeyboardAssignments::isSystemKey(key.keyCode)) {
                model.dialog = keyTakenNotice();
                return;
            }
            // The roles swap here. If the user entered F and picked J, the kept remap sends F when
            // J is pressed, and F becomes free as the source of the new action.
            KeyboardRemap kept;
            kept.source = picked;
            kept.target = key;
            kept.note = "Lightroom: " + titles;
            auto remaps = ShortcutStore::load(defaults).remaps;
            remaps.insert(remaps.begin(), kept);
            KeyboardAssignments::setRemaps(remaps, defaults);
            model.refreshAssignments();
            // The remap just written sends the entered key on to Lightroom, which the lookup reports
            // as an advisory conflict; it is the user's own choice, so it counts as approved.
            auto withNew = sourceConflict(key, std::nullopt);
            auto stillApproved = approved;
            // The second lookup leaves out the remap just written. If it still finds a conflict,
            // somebody else holds the key as well, so the earlier approval is passed on and that
            // conflict raises its own question.
            if (withNew && withNew->advisory && !sourceConflict(key, std::nullopt, kept.id)) stillApproved = withNew;
            model.setDraftSource(key, stillApproved, ids);
        });
        return ShortcutConflictDialogs::keepBoth(
            titles, "Press a free key that will send the original shortcut to Lightroom. The key you entered goes to the new assignment.",
            false, std::move(picker));
    }};
    return question;
}

// The approvals belong to the key and go with it, otherwise they could be taken for those of the
// next key.
void KeyboardAssignmentsModel::clearDraftSource() {
    source = std::nullopt;
    sourceReplacement = std::nullopt;
    approvedNativeIDs = std::set<std::string>();
    setActiveHint(std::nullopt);
}

// The choice between command and remap was made for this target, so it must not outlive it.
void KeyboardAssignmentsModel::clearDraftTarget() {
    target = std::nullopt;
    draftChoice = std::nullopt;
    setActiveHint(std::nullopt);
}

// `approved` skips the question about other assignments and `decided` the one about the Lightroom
// command. The checks for identical and system keys cannot be skipped.
void KeyboardAssignmentsModel::setDraftTarget(const RecordedShortcut& key, bool approved, std::optional<DraftAssignment> choice,
                                              bool decided) {
    if (source.get() && sameKey(*source.get(), key)) {
        showIdenticalKeysDialog(key);
        return;
    }
    if (KeyboardAssignments::isSystemKey(key.keyCode)) {
        dialog = systemKeyTargetDialog(key);
        return;
    }
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    if (!approved && showTargetConflict(key, std::nullopt, [weak, key] {
            if (auto model = weak.lock()) model->setDraftTarget(key, true);
        })) {
        return;
    }
    if (!decided) {
        auto choices = nativeChoices(key);
        // Only a single match can be offered as the command to assign to. With none or several the
        // key simply becomes the target of a remap.
        if (choices.size() == 1) {
            dialog = lightroomCommandDialog(key, choices.front(), [weak, key](std::optional<DraftAssignment> chosen) {
                auto model = weak.lock();
                if (!model) return;
                // The draft may have changed while the question was open.
                if (model->source.get() && sameKey(*model->source.get(), key)) {
                    model->showIdenticalKeysDialog(key);
                    return;
                }
                if (KeyboardAssignments::isSystemKey(key.keyCode)) {
                    model->dialog = systemKeyTargetDialog(key);
                    return;
                }
                model->target = key;
                model->draftChoice = chosen;
                model->setActiveHint(std::nullopt);
            });
            return;
        }
    }
    // Reached when no question is left open. An earlier choice is overwritten, even with none.
    target = key;
    draftChoice = choice;
    setActiveHint(std::nullopt);
}

// Saves the draft as a command assignment or as a remap; `as` takes precedence over the choice
// made with the target. All checks that can turn the save down come before the first write, and
// the previous holder gives up the key before the new assignment is stored.
void KeyboardAssignmentsModel::saveRemap(std::optional<DraftAssignment> as) {
    if (!source.get() || !target.get() || draftPairHint()) return;
    // Copies, because clearing the draft further down empties the fields while the keys are still
    // needed.
    const RecordedShortcut from = *source.get();
    const RecordedShortcut to = *target.get();
    const auto choice = as ? as : draftChoice.get();

    std::optional<std::string> receiving;
    if (choice && choice->commandID) {
        std::vector<std::string> ids;
        for (const auto& command : nativeChoices(to)) ids.push_back(command.id);
        // The target key must still lead to exactly the chosen command. If it now matches two, or
        // none, the choice no longer says where the key would go.
        if (ids != std::vector<std::string>{*choice->commandID}) {
            draftChoice = std::nullopt;
            dialog = commandChangedNotice(to);
            return;
        }
        receiving = choice->commandID;
    }

    // The source again: anything changed since the approval asks anew.
    auto conflict = sourceConflict(from, receiving);
    // Nothing is saved on this path. The source is entered anew without approvals, which either
    // asks or just stores it again, and the user has to save once more. The target stays.
    if ((conflict && !(conflict == sourceReplacement.get())) || idsOf(nativeChoices(from)) != approvedNativeIDs.get()) {
        clearDraftSource();
        setDraftSource(from);
        return;
    }
    auto& defaults = UserDefaults::standard();
    // An advisory conflict leaves the other assignment in place; any other kind has to give way
    // first.
    if (conflict && !conflict->advisory) {
        if (!conflict->replacement) {
            clearDraftSource();
            dialog = assignmentChangedNotice(from);
            return;
        }
        if (const auto* remapID = conflict->replacement->remapID()) {
            auto remaps = ShortcutStore::load(defaults).remaps;
            // Looked up by id in freshly loaded settings, since the remap may have been removed
            // after the approval.
            auto found = std::find_if(remaps.begin(), remaps.end(), [&](const KeyboardRemap& r) { return r.id == *remapID; });
            if (found == remaps.end()) {
                clearDraftSource();
                dialog = assignmentChangedNotice(from);
                return;
            }
            // The displaced remap is switched off and not deleted, so it stays in the list.
            found->enabled = false;
            KeyboardAssignments::setRemaps(remaps, defaults);
        } else if (const auto* commandID = conflict->replacement->commandID()) {
            KeyboardAssignments::save(std::nullopt, *commandID, defaults);
        }
    }

    // A command takes the source key directly, so no remap is made and the target key served only
    // to find the command. It is also enabled, as it may have been switched off before.
    if (receiving) {
        KeyboardAssignments::save(from, *receiving, defaults);
        KeyboardAssignments::setEnabled(true, *receiving, defaults);
        selectFilter(Filter::mine);
        remember(RecentShortcut::command(*receiving));
    } else {
        KeyboardRemap made;
        made.source = from;
        made.target = to;
        made.note = normalizedNote(draftNote.get());
        // Loaded again because a displaced remap may just have been switched off above; an older
        // copy would switch it back on.
        auto remaps = ShortcutStore::load(defaults).remaps;
        remaps.insert(remaps.begin(), made);
        setRemaps(remaps);
        KeyboardAssignments::setRemaps(remaps, defaults);
        remember(RecentShortcut::remap(made.id));
    }

    // The page first takes over what was stored, including the standing conflicts, which setRemaps
    // worked out before the new remap was written. Then the draft is emptied.
    refreshAssignments();
    clearDraftSource();
    target = std::nullopt;
    draftChoice = std::nullopt;
    draftNote = std::string();
    // Ends a running search, which could hide the new row.
    setSearch(std::string());
    setActiveHint(std::nullopt);
}

}  // namespace kestrune
