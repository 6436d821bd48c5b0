// The shortcut editor's command and fixed rows: what each shows, and switching, removing and clashes.
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Recorder/ShortcutRecorder.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {

// Builds the row in dependent steps: the reason decides `assignable`, the key and the disabled
// mark decide `enabled`, and the hint, placeholder and key field follow from those two. The menu
// index is consulted only when the command has no reason of its own for being unavailable.
CommandRowState KeyboardAssignmentsModel::commandRowState(const KeyboardCommand& command,
                                                          const NativeKeyboardMenuMatching::Index& menuIndex) const {
    CommandRowState row;
    if (command.unavailableReason) {
        row.reason = shortcutEnglish(*command.unavailableReason);
    } else if (menuIndex.conflicts(command)) {
        row.reason = "Cannot uniquely match this command to the current menu. Choose it from a Lightroom menu category.";
    }
    row.assignable = !row.reason;
    if (auto found = bindings.get().find(command.id); found != bindings.get().end()) row.key = found->second;
    row.standardKey = standardShortcut(command);
    // Migration and presets can leave a disabled mark on a command without a key; without a key
    // there is no switch to undo it, so such a command counts as on.
    row.enabled = !row.key || disabledCommands.get().count(command.id) == 0;
    if (row.assignable) {
        if (!row.enabled) row.hint = "Turn on this assignment to edit it.";
    } else {
        row.hint = row.reason ? *row.reason : "This command cannot be assigned a shortcut.";
    }
    row.placeholder = row.enabled ? std::optional<std::string>("Set key") : std::nullopt;
    row.keyHelp = row.key ? englishLabel(*row.key) : "Assign";
    // Both are needed: a command that is switched off must be turned on before its key can be
    // edited, as the hint above says.
    row.keyFieldEnabled = row.assignable && row.enabled;
    row.hasSwitch = row.key.has_value();
    // A command that cannot be assigned but still has a key and is on keeps its normal name.
    // Without a key it is dimmed, and so is any command that is switched off.
    row.nameDimmed = !(row.enabled && (row.assignable || row.key));
    // A key that is off takes no part in a clash, so the row names no rival even if the table
    // still lists one.
    if (row.enabled && row.key) {
        if (auto clash = standing.get().find(command.id); clash != standing.get().end()) {
            row.clashWith = clash->second.englishTitle ? *clash->second.englishTitle : shortcutEnglish(clash->second.title);
        }
    }
    return row;
}

// Saves the key without a conflict check, so conflicts have to be settled before this is called.
void KeyboardAssignmentsModel::recordCommandKey(const std::string& id, const RecordedShortcut& key) {
    auto& defaults = UserDefaults::standard();
    KeyboardAssignments::save(key, id, defaults);
    // A disabled mark left on a command without a key would otherwise switch the new key off.
    if (disabledCommands.get().count(id)) KeyboardAssignments::setEnabled(true, id, defaults);
    refreshAssignments();
}

// Switching off happens at once. Switching on first checks whether the key has gained another
// owner in the meantime; if so, the command stays off and a dialog asks.
void KeyboardAssignmentsModel::toggleCommand(const KeyboardCommand& command) {
    auto& defaults = UserDefaults::standard();
    auto stored = bindings.get().find(command.id);
    if (stored == bindings.get().end()) return;  // no key, no switch
    // Copied, because the refresh may replace the bindings that `stored` points into, and the
    // confirm action needs the key later still.
    const RecordedShortcut key = stored->second;
    if (disabledCommands.get().count(command.id) == 0) {
        KeyboardAssignments::setEnabled(false, command.id, defaults);
        refreshAssignments();
        return;
    }
    auto conflict = KeyboardAssignments::assignmentConflict(key, KeyRole::source, command.id, std::nullopt, std::nullopt, defaults, true);
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    // The single way to switch on, used directly when the key is free and from the dialog when it
    // is not. It fetches the defaults and the model anew because it may run long after this call
    // has returned.
    auto switchOn = [weak, id = command.id] {
        auto model = weak.lock();
        if (!model) return;
        KeyboardAssignments::setEnabled(true, id, UserDefaults::standard());
        model->refreshAssignments();
    };
    if (!conflict) {
        switchOn();
        return;
    }
    // Left empty when the conflict is neither advisory nor replaceable; the dialog then offers no
    // way to switch the command on.
    std::function<void()> confirm;
    if (conflict->advisory) {
        confirm = switchOn;
    } else if (conflict->replacement) {
        // "Replace Anyway": checked again, the other owner gives the key up, then this one goes on.
        confirm = [switchOn, key, id = command.id, confirmed = *conflict] {
            ShortcutRecorder replacing;
            replacing.assignmentID = id;
            // Runs once the recorder has finished the replacement. The command has had this key
            // all along, so only its switch has to change.
            replacing.onRecord = [switchOn](const RecordedShortcut&) { switchOn(); };
            replacing.replace(key, confirmed);
        };
    }
    dialog = keyConflictDialog(key, *conflict, KeyRole::source, std::move(confirm), std::nullopt);
}

void KeyboardAssignmentsModel::requestDeletion(const KeyboardCommand& command, const RecordedShortcut& key) {
    std::vector<std::string> keys = {englishLabel(key)};
    // A standard shortcut, where the command has one, is listed after the custom key, so the
    // dialog can show two keys.
    if (auto standard = standardShortcut(command)) keys.push_back(englishLabel(*standard));
    confirmDeletion(ShortcutDeletion::command(command.id), std::move(keys),
                    "Remove the custom shortcut for \u201c" + commandTitle(command) + "\u201d?");
}

// Shared by commands and remaps. It only puts the question in `dialog`; nothing is removed until
// the confirm action calls `deleteShortcut`.
void KeyboardAssignmentsModel::confirmDeletion(const ShortcutDeletion& target, std::vector<std::string> keys, std::string detail) {
    ShortcutDialog question;
    question.title = "Remove shortcut?";
    question.keys = std::move(keys);
    question.detail = std::move(detail);
    question.confirmLabel = "Remove";
    question.destructive = true;
    // The model stores this dialog, so a shared pointer in its confirm action would make the model
    // keep itself alive.
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    question.confirm = [weak, target] {
        if (auto model = weak.lock()) model->deleteShortcut(target);
    };
    dialog = question;
}

void KeyboardAssignmentsModel::deleteShortcut(const ShortcutDeletion& target) {
    auto& defaults = UserDefaults::standard();
    RecentShortcut item = RecentShortcut::command("");
    // The target holds either a string, which is a command id, or a Uuid, which is a remap id.
    // That type alone decides the branch.
    if (const auto* id = std::get_if<std::string>(&target.target)) {
        // Saving no key is how a command loses its custom shortcut; the command itself stays in
        // the list.
        KeyboardAssignments::save(std::nullopt, *id, defaults);
        refreshAssignments();
        item = RecentShortcut::command(*id);
    } else {
        const Uuid& remapID = std::get<Uuid>(target.target);
        auto remaps = ShortcutStore::load(defaults).remaps;
        remaps.erase(std::remove_if(remaps.begin(), remaps.end(), [&](const KeyboardRemap& r) { return r.id == remapID; }),
                     remaps.end());
        // The model and the store get the same shortened list. An id that is no longer there
        // removes nothing, so deleting twice does no harm.
        setRemaps(remaps);
        KeyboardAssignments::setRemaps(remaps, defaults);
        item = RecentShortcut::remap(remapID);
    }
    // The recent list is edited as a copy and assigned back whole, so that it no longer offers a
    // shortcut that was just removed.
    auto kept = recent.get();
    kept.erase(std::remove(kept.begin(), kept.end(), item), kept.end());
    recent = kept;
}

// Only builds the question and leaves it to the caller to show it, unlike `confirmDeletion`. Its
// confirm action removes just the row it was opened from; the other owner keeps the key.
ShortcutDialog KeyboardAssignmentsModel::clashDialog(const ShortcutDeletion& target, std::vector<std::string> keys,
                                                     const std::string& other) {
    ShortcutDialog question;
    question.title = "This key is used twice";
    question.keys = std::move(keys);
    question.detail = "\u201c" + other +
                      "\u201d uses the same key in the same place, so neither works until one is changed: the key goes to "
                      "Lightroom as usual. Remove this assignment, or change the key on either row.";
    question.confirmLabel = "Remove this assignment";
    question.cancelLabel = "Cancel";
    question.destructive = true;
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    question.confirm = [weak, target] {
        if (auto model = weak.lock()) model->deleteShortcut(target);
    };
    return question;
}

bool KeyboardAssignmentsModel::fixedEnabled(ModifierRole role) const { return enabled(role, UserDefaults::standard()); }

void KeyboardAssignmentsModel::toggleFixed(ModifierRole role) {
    UserDefaults::standard().set(std::string(settingKey(role)), PlistValue(!fixedEnabled(role)));
    // The switch itself lives in the user defaults, so this counter is the only model state that
    // changes here and shows that the fixed rows are out of date.
    fixedRevision = fixedRevision.get() + 1;
}

}  // namespace kestrune
