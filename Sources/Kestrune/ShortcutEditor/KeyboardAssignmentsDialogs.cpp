/*
 * Builds the questions and notices the shortcut editor raises when a key is already taken, cannot
 * be used, or runs a command in Lightroom. Some methods return a dialog for the caller to place,
 * while others put it into `dialog` themselves, replacing what was there. The lookup of Lightroom
 * commands for a key feeds both the check on a picked free key and the drafting of new remaps.
 * Answers arrive later through callbacks, so the key pickers hold the page weakly and do nothing
 * once it is gone. A relocation that fails at that point ends in a notice instead of a change.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Recorder/ShortcutConflictDialogs.hpp"
#include "Platform/UserDefaults.hpp"

#include <unordered_map>

namespace kestrune {
namespace {

// Sets no confirm action, so these dialogs only inform. Without `cancel` the cancel label stays
// unset.
ShortcutDialog notice(std::string title, std::vector<std::string> keys, std::string detail, std::optional<std::string> cancel) {
    ShortcutDialog dialog;
    dialog.title = std::move(title);
    dialog.keys = std::move(keys);
    dialog.detail = std::move(detail);
    dialog.cancelLabel = std::move(cancel);
    return dialog;
}

}  // namespace

// --- Keys Lightroom uses ---

std::vector<KeyboardCommand> KeyboardAssignmentsModel::nativeChoices(const RecordedShortcut& key) const {
    const auto menuIndex = NativeKeyboardMenuCatalog::shared().presentationIndex();
    // The documented commands that carry out each plug-in action, in catalog order.
    std::unordered_map<std::string, std::vector<const KeyboardCommand*>> byAction;
    // The map keeps pointers into the catalog, so the rows have to outlive this call.
    for (const auto& row : AdobeKeyboardCatalog::commands()) {
        if (auto action = row.sdkAction()) byAction[*action].push_back(&row);
    }
    // The keys by which a command can be reached now. Its own standard key wins; only a command
    // without one collects the keys of the documented rows with the same plug-in action. If two
    // such rows have keys, both are returned, and either one can match the command.
    auto effectiveKeys = [this, &byAction](const KeyboardCommand& command) {
        std::vector<RecordedShortcut> keys;
        if (auto standard = standardShortcut(command)) {
            keys.push_back(*standard);
        } else if (auto action = command.sdkAction()) {
            if (auto rows = byAction.find(*action); rows != byAction.end()) {
                for (const auto* row : rows->second) {
                    if (auto rowKey = standardShortcut(*row)) keys.push_back(*rowKey);
                }
            }
        }
        return keys;
    };
    return menuIndex.shortcutChoices(key, catalog.get(), effectiveKeys);
}

// Gives nullopt for a key that may be used, otherwise the text that refuses it. Kestrune's own
// assignments are checked first; Lightroom's commands are consulted only if those raise nothing,
// and with several matches just the first one is named.
std::optional<std::string> KeyboardAssignmentsModel::freeKeyReason(const RecordedShortcut& candidate,
                                                                   const RecordedShortcut& taking) const {
    if (auto reason = ShortcutConflictDialogs::freeKeyReason(candidate, taking, true)) return reason;
    auto choices = nativeChoices(candidate);
    if (choices.empty()) return std::nullopt;
    return formatPlaceholder(shortcutEnglish("Lightroom already uses this key for \u201c%@\u201d. Choose another one."),
                             commandTitle(choices.front()));
}

// --- Remap questions ---

void KeyboardAssignmentsModel::showIdenticalKeysDialog(const RecordedShortcut& key) {
    // A hint still on show would compete with the dialog, so it goes first.
    setActiveHint(std::nullopt);
    dialog = notice("Choose a different shortcut", {englishLabel(key)},
                    "The Kestrune shortcut and the Lightroom shortcut must be different.", std::nullopt);
}

// Only builds the dialog and needs no page, which lets callbacks holding a weak pointer use it
// after they have locked the model.
ShortcutDialog KeyboardAssignmentsModel::systemKeyTargetDialog(const RecordedShortcut& key) {
    return notice("This key cannot be a remap target", {englishLabel(key)},
                  "Esc, Caps Lock and Fn are system keys. Pick another key to send to Lightroom.", "OK");
}

// Returns true when a question has been put up; the caller must then stop, because `confirm`
// continues the work later. False means there is no conflict and nothing was shown.
bool KeyboardAssignmentsModel::showTargetConflict(const RecordedShortcut& key, const std::optional<Uuid>& remapID,
                                                  std::function<void()> confirm) {
    auto conflict = KeyboardAssignments::assignmentConflict(key, KeyRole::target, std::nullopt, remapID, std::nullopt,
                                                            UserDefaults::standard(), true);
    if (!conflict) return false;
    dialog = keyConflictDialog(key, *conflict, KeyRole::target, std::move(confirm), std::nullopt);
    return true;
}

// Clears the active hint although it merely returns the dialog, so call it when the result is
// about to be shown.
ShortcutDialog KeyboardAssignmentsModel::keyConflictDialog(const RecordedShortcut& key, const ShortcutConflict& conflict,
                                                           KeyRole role, std::function<void()> confirm,
                                                           std::optional<ShortcutDialog::Alternative> alternative) {
    setActiveHint(std::nullopt);
    return ShortcutConflictDialogs::inUse(englishLabel(key), conflict, role, englishOnly, std::move(confirm), std::move(alternative));
}

// Pairs the check on a candidate key with the action for the picked one. Both share a weak page
// pointer, so an open dialog does not keep the page alive.
ShortcutDialog::KeyPicker KeyboardAssignmentsModel::freeKeyPicker(
    std::weak_ptr<KeyboardAssignmentsModel> page, const RecordedShortcut& taking,
    std::function<void(KeyboardAssignmentsModel&, const RecordedShortcut&)> apply) {
    ShortcutDialog::KeyPicker picker;
    picker.validate = [page, taking](const RecordedShortcut& candidate) -> std::optional<std::string> {
        auto model = page.lock();
        // nullopt is the answer for a key without objections, so a page that is gone must not
        // return it.
        if (!model) return std::string();
        return model->freeKeyReason(candidate, taking);
    };
    picker.apply = [page, apply = std::move(apply)](const RecordedShortcut& picked) {
        if (auto model = page.lock(); model && apply) apply(*model, picked);
    };
    return picker;
}

// Moves the present holder of `taking` to the picked key and then runs `then`, which can claim the
// freed key. The conflict and the key are captured by copy because the answer comes after this
// call has returned.
ShortcutDialog KeyboardAssignmentsModel::keepBothDialog(const ShortcutConflict& conflict, const RecordedShortcut& taking,
                                                        std::function<void()> then) {
    auto picker = freeKeyPicker(weak_from_this(), taking,
                                [conflict, taking, then](KeyboardAssignmentsModel& model, const RecordedShortcut& picked) {
        // The picked key was checked when it was entered, but the stored assignments may have
        // changed since, so a failed move ends here and `then` does not run.
        if (!KeyboardAssignments::relocate(conflict, taking, picked, UserDefaults::standard())) {
            model.dialog = keyTakenNotice();
            return;
        }
        // The page has to show the moved assignment before `then` goes on, since that step may
        // raise further questions from the page's state.
        model.refreshAssignments();
        if (then) then();
    });
    return ShortcutConflictDialogs::keepBoth(conflict, englishOnly, std::move(picker));
}

// Asks whether the user's key should go to the Lightroom command itself or to a remap that sends
// the command's key. `chose` receives the matching draft; cancelling does not call it, so the
// draft stays as it was.
ShortcutDialog KeyboardAssignmentsModel::lightroomCommandDialog(const RecordedShortcut& key, const KeyboardCommand& command,
                                                                std::function<void(std::optional<DraftAssignment>)> chose) {
    std::string detail = englishLabel(key) + " runs \u201c" + commandTitle(command) + "\u201d in Lightroom.";
    const auto& stored = bindings.get();
    auto own = stored.find(command.id);
    // The warning about a replaced key needs a stored key that differs from the draft's source.
    // With the command stored on K and the source J, the text names K; with no source yet, or with
    // K as the source, the plain wording is used.
    if (own != stored.end() && source.get() && !sameKey(*source.get(), own->second)) {
        detail += " Assigning your key to the command replaces its current key, " + englishLabel(own->second) + ".";
    } else {
        detail += " Assign your key to the command itself, or keep a remap that sends this key.";
    }
    ShortcutDialog question;
    question.title = "Lightroom already uses this shortcut";
    question.keys = {englishLabel(key)};
    question.detail = std::move(detail);
    question.confirmLabel = "Assign to Command";
    question.cancelLabel = "Cancel";
    // Captures the id and not the command, which may belong to a list that is gone by the time of
    // the answer.
    question.confirm = [chose, id = command.id] {
        if (chose) chose(DraftAssignment::command(id));
    };
    question.secondary = ShortcutDialog::Secondary{"Keep Remap", [chose] {
                                                       if (chose) chose(DraftAssignment::remap());
                                                   }};
    return question;
}

ShortcutDialog KeyboardAssignmentsModel::keyTakenNotice() {
    return notice("That key is no longer free", {}, "Another assignment took it in the meantime. Try again with a different key.",
                  "OK");
}

}  // namespace kestrune
