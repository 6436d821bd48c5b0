// The shortcut editor's remap rows: their keys, notes, switches, removal and clashes.
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Recorder/ShortcutConflictDialogs.hpp"
#include "Kestrune/Recorder/ShortcutRecorder.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// The pointer leads into the caller's own vector, so a change made through it reaches neither the
// model nor the store until the caller saves that vector. It goes stale when the vector is
// reassigned or resized.
KeyboardRemap* findRemap(std::vector<KeyboardRemap>& remaps, const Uuid& id) {
    auto found = std::find_if(remaps.begin(), remaps.end(), [&](const KeyboardRemap& each) { return each.id == id; });
    return found == remaps.end() ? nullptr : &*found;
}

// Shared by `editRemapKey` and `enabledKeepingConflict`, so recording a new source key and
// switching a row on are judged by the same check. The remap's id fills the fourth argument and
// the command slot before it stays empty; `toggleCommand` does it the other way round.
std::optional<ShortcutConflict> remapSourceConflict(const RecordedShortcut& key, const Uuid& id) {
    return KeyboardAssignments::assignmentConflict(key, KeyRole::source, std::nullopt, id, std::nullopt,
                                                   UserDefaults::standard(), true);
}

// Carries out what the user approved for a remap's new source key; false when it cannot be done.
bool carryOut(const ShortcutConflict& approved) {
    // An advisory conflict asks nothing of another owner, so the approval is enough and nothing is
    // written.
    if (approved.advisory) return true;
    if (!approved.replacement) return false;
    auto& defaults = UserDefaults::standard();
    if (const auto* command = approved.replacement->commandID()) {
        // A command gives the key up by being saved with no key at all, while another remap,
        // further down, is only switched off and keeps both its keys.
        KeyboardAssignments::save(std::nullopt, *command, defaults);
        return true;
    }
    auto remaps = ShortcutStore::load(defaults).remaps;
    auto* other = findRemap(remaps, *approved.replacement->remapID());
    if (!other) return false;
    other->enabled = false;
    KeyboardAssignments::setRemaps(remaps, defaults);
    return true;
}

}  // namespace

RemapRowState KeyboardAssignmentsModel::remapRowState(const KeyboardRemap& remap) const {
    RemapRowState row;
    row.sourceLabel = englishLabel(remap.source);
    row.targetLabel = englishLabel(remap.target);
    row.note = remap.note.value_or("");
    row.enabled = remap.enabled;
    row.opacity = remap.enabled ? 1.0 : kOffOpacity;
    if (!remap.enabled) row.hint = kTurnOnHint;
    // Only a row that is on can clash. The table of clashes is shared with commands, which are
    // looked up by their bare id, so remaps carry the "remap:" prefix here.
    if (remap.enabled) {
        if (auto clash = standing.get().find("remap:" + remap.id.string()); clash != standing.get().end()) {
            row.clashWith = clash->second.english();
        }
    }
    return row;
}

ShortcutRecorder KeyboardAssignmentsModel::remapRecorder(const KeyboardRemap& remap, KeyRole role) {
    // The callbacks run later, perhaps after the model is gone. A weak pointer turns them into
    // no-ops then, and does not keep the model alive.
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    ShortcutRecorder recorder;
    recorder.recordingTitle = "\u2328";
    recorder.compactKey = true;
    // Copied because `remap` is the caller's reference and may no longer exist when a callback
    // runs.
    const Uuid id = remap.id;
    if (role == KeyRole::source) {
        recorder.title = englishLabel(remap.source);
        recorder.remapID = id;
        recorder.onRecord = [weak, id](const RecordedShortcut& key) {
            if (auto model = weak.lock()) model->editRemapKey(id, key, std::nullopt);
        };
        // The conflict the user confirmed travels along as `replacement`, so that `editRemapKey`
        // can compare it with a fresh check before taking the key from its owner.
        recorder.onDeferredReplace = [weak, id](const RecordedShortcut& key, const ShortcutConflict& confirmed) {
            if (auto model = weak.lock()) model->editRemapKey(id, key, std::nullopt, confirmed);
        };
        recorder.onConflict = [weak](const std::optional<ShortcutDialog>& question) {
            auto model = weak.lock();
            // An empty question is ignored, so it does not clear a dialog that is already showing.
            if (model && question) model->dialog = *question;
        };
    } else {
        // No remap id and no conflict callback: the target's questions are asked by `editRemapKey`.
        recorder.title = englishLabel(remap.target);
        recorder.onRecord = [weak, id](const RecordedShortcut& key) {
            if (auto model = weak.lock()) model->editRemapKey(id, std::nullopt, key);
        };
    }
    return recorder;
}

// Changes one or both keys of a stored remap. Each check that fails shows a dialog and returns
// before this remap is written, and the checks run in order: identical keys, system key, target
// conflict, source conflict. Giving up another owner's key comes last, so an edit refused earlier
// costs that owner nothing.
void KeyboardAssignmentsModel::editRemapKey(const Uuid& id, const std::optional<RecordedShortcut>& newSource,
                                            const std::optional<RecordedShortcut>& newTarget,
                                            const std::optional<ShortcutConflict>& replacement, bool replacementApproved) {
    if (!newSource && !newTarget) return;
    auto& defaults = UserDefaults::standard();
    auto stored = ShortcutStore::load(defaults).remaps;
    const auto* remap = findRemap(stored, id);
    if (!remap) return;
    // The side that was not recorded comes from the store. With only a new target, for example,
    // the stored source is kept, and the checks below still see a complete pair.
    const RecordedShortcut source = newSource.value_or(remap->source);
    const RecordedShortcut target = newTarget.value_or(remap->target);
    if (sameKey(source, target)) {
        showIdenticalKeysDialog(newSource ? *newSource : *newTarget);
        return;
    }
    if (KeyboardAssignments::isSystemKey(target.keyCode)) {
        dialog = systemKeyTargetDialog(target);
        return;
    }
    // A true result means that a question was opened, so this call ends. If the user agrees, the
    // callback enters this method again with `replacementApproved` set, which skips only this
    // step; the remaps are loaded anew and the other checks run again.
    if (newTarget && !replacementApproved) {
        std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
        const RecordedShortcut key = *newTarget;
        if (showTargetConflict(key, id, [weak, id, key] {
                if (auto model = weak.lock()) model->editRemapKey(id, std::nullopt, key, std::nullopt, true);
            })) {
            return;
        }
    }
    if (newSource) {
        auto conflict = remapSourceConflict(*newSource, id);
        // Only "Cancel": a key taken by another owner is given up only in the recorder's question.
        auto refuse = [&](const ShortcutConflict& shown) {
            dialog = ShortcutConflictDialogs::inUse(englishLabel(*newSource), shown, KeyRole::source, englishOnly, nullptr,
                                                    std::nullopt);
        };
        if (conflict) {
            // The conflict is worked out again at this moment and must equal the one the user
            // agreed to. If they approved taking the key from one remap and a command holds it by
            // now, the two differ and the edit is refused. Without a `replacement` every conflict
            // is refused, advisory ones too.
            if (!(conflict == replacement)) {
                refuse(*conflict);
                return;
            }
            if (!carryOut(*conflict)) {
                refuse(*conflict);
                return;
            }
        }
    }
    // Loaded a second time because `carryOut` may just have switched off another remap in the
    // store. Writing `stored` back would switch it on again.
    auto remaps = ShortcutStore::load(defaults).remaps;
    // Brings the model in line with the store first, so the rows are right even if this remap has
    // vanished and the method stops below.
    setRemaps(remaps);
    auto* changed = findRemap(remaps, id);
    if (!changed) return;
    changed->source = source;
    changed->target = target;
    setRemaps(remaps);
    KeyboardAssignments::setRemaps(remaps, defaults);
    refreshAssignments();
}

// Starts from the stored remaps, not the model's, so saving a note does not write older copies of
// the other rows back.
void KeyboardAssignmentsModel::saveNote(const std::string& text, const Uuid& id) {
    auto& defaults = UserDefaults::standard();
    auto remaps = ShortcutStore::load(defaults).remaps;
    setRemaps(remaps);
    auto* remap = findRemap(remaps, id);
    if (!remap) return;
    remap->note = normalizedNote(text);
    setRemaps(remaps);
    KeyboardAssignments::setRemaps(remaps, defaults);
}

// True means that the key is free and the caller may switch the remap on at once. False means that
// a dialog was opened instead; the remap stays off unless its confirm action runs.
bool KeyboardAssignmentsModel::enabledKeepingConflict(const KeyboardRemap& remap) {
    auto conflict = remapSourceConflict(remap.source, remap.id);
    if (!conflict) return true;
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    const Uuid id = remap.id;
    auto switchOn = [weak, id] {
        if (auto model = weak.lock()) model->applyEnabled(true, id);
    };
    // Stays empty when the conflict is neither advisory nor replaceable, which leaves the dialog
    // without a way to go on.
    std::function<void()> confirm;
    if (conflict->advisory) {
        confirm = switchOn;
    } else if (conflict->replacement) {
        // "Replace Anyway": checked again, the other owner gives the key up, then this remap goes on.
        confirm = [switchOn, key = remap.source, id, confirmed = *conflict] {
            ShortcutRecorder replacing;
            replacing.remapID = id;
            // The key passed in is ignored: the remap already stores it, and only the switch is
            // left to change.
            replacing.onRecord = [switchOn](const RecordedShortcut&) { switchOn(); };
            replacing.replace(key, confirmed);
        };
    }
    dialog = ShortcutConflictDialogs::inUse(englishLabel(remap.source), *conflict, KeyRole::source, englishOnly,
                                            std::move(confirm), std::nullopt);
    return false;
}

// Makes no conflict check of its own, so a caller that switches a remap on must have settled
// conflicts first, as `toggleRemap` and the dialog actions do.
void KeyboardAssignmentsModel::applyEnabled(bool enabled, const Uuid& id) {
    auto& defaults = UserDefaults::standard();
    auto remaps = ShortcutStore::load(defaults).remaps;
    setRemaps(remaps);
    auto* remap = findRemap(remaps, id);
    if (!remap) return;
    remap->enabled = enabled;
    setRemaps(remaps);
    KeyboardAssignments::setRemaps(remaps, defaults);
}

void KeyboardAssignmentsModel::toggleRemap(const KeyboardRemap& remap) {
    // Switching off frees a key and cannot cause a conflict, so it skips the check.
    if (remap.enabled) {
        applyEnabled(false, remap.id);
    } else if (enabledKeepingConflict(remap)) {
        applyEnabled(true, remap.id);
    }
}

void KeyboardAssignmentsModel::requestDeletion(const KeyboardRemap& remap) {
    confirmDeletion(ShortcutDeletion::remap(remap.id), {englishLabel(remap.source), englishLabel(remap.target)},
                    "Remove this custom remap?");
}

void KeyboardAssignmentsModel::showRemapClash(const KeyboardRemap& remap) {
    auto state = remapRowState(remap);
    // `remapRowState` names a clash only for a remap that is on, so a remap that is off opens no
    // dialog.
    if (!state.clashWith) return;
    dialog = clashDialog(ShortcutDeletion::remap(remap.id), {state.sourceLabel}, *state.clashWith);
}

}  // namespace kestrune
