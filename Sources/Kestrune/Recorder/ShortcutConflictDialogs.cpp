/*
 * Builds the dialogs for a key that is already assigned: one that asks whether to replace or keep,
 * and one that asks for another key for the existing owner. Texts are composed from the conflict's
 * flags and passed through `recorderEnglish`. Nothing is changed here; the callers supply the
 * confirm action, the alternative and the key picker that do the work.
 */
#include "Kestrune/Recorder/ShortcutConflictDialogs.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Recorder/RecorderEnglish.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

constexpr const char* kBroadScope =
    "One of the commands is not tied to a specific Lightroom module, so Kestrune treats it as active everywhere. "
    "Choose which one keeps this key, or move the old one.";

}  // namespace

std::string ShortcutConflictDialogs::ownerName(const ShortcutConflict& conflict, bool englishOnly) {
    return englishOnly ? conflict.english() : conflict.title;
}

std::string ShortcutConflictDialogs::consequence(const ShortcutConflict& conflict, KeyRole role) {
    // An advisory conflict replaces nothing ("Keep Both"), whatever a replacement says.
    if (conflict.advisory) {
        return role == KeyRole::target ? "This key is sent to Lightroom as it is: remaps and commands set on it do not "
                                         "apply to it. Both assignments stay active."
                                       : "Both assignments will stay active.";
    }
    // Without a replacement the user can only pick another key, and `inUse` drops the confirm
    // action in the same case.
    if (!conflict.replacement) return "Choose a different shortcut.";
    // A replacement with a remap identifier is a remap, which is turned off; any other is a custom
    // shortcut, which is removed.
    if (conflict.replacement->remapID()) return "The previous remap will be turned off.";
    return "The previous custom shortcut will be removed.";
}

std::string ShortcutConflictDialogs::detail(const ShortcutConflict& conflict, KeyRole role, bool englishOnly) {
    // The template is translated before the name goes in, so the lookup sees the fixed sentence
    // with its placeholder and the owner's name is left as it is.
    std::string text = formatPlaceholder(recorderEnglish("Assigned to \u201c%@\u201d.", englishOnly), ownerName(conflict, englishOnly));
    text += " " + recorderEnglish(consequence(conflict, role), englishOnly);
    if (conflict.broadScope) text += " " + recorderEnglish(kBroadScope, englishOnly);
    return text;
}

ShortcutDialog ShortcutConflictDialogs::inUse(const std::string& keyLabel, const ShortcutConflict& conflict, KeyRole role,
                                              bool englishOnly, std::function<void()> confirm,
                                              std::optional<ShortcutDialog::Alternative> alternative) {
    ShortcutDialog dialog;
    dialog.title = recorderEnglish("Shortcut already in use", englishOnly);
    dialog.keys = {keyLabel};
    dialog.existingKeys = conflict.existingRemapKeys;
    dialog.detail = detail(conflict, role, englishOnly);
    dialog.confirmLabel = recorderEnglish(conflict.advisory ? "Keep Both" : "Replace Anyway", englishOnly);
    dialog.cancelLabel = recorderEnglish("Cancel", englishOnly);
    // An advisory conflict is confirmable even without a replacement, since both assignments stay.
    // In the remaining case `confirm` stays empty.
    if (conflict.advisory || conflict.replacement) dialog.confirm = std::move(confirm);
    if (alternative) {
        // Only the label of this function's own copy is translated; the rest of the alternative
        // passes through as given.
        alternative->label = recorderEnglish(alternative->label, englishOnly);
        dialog.alternative = std::move(alternative);
    }
    return dialog;
}

std::optional<std::string> ShortcutConflictDialogs::freeKeyReason(const RecordedShortcut& candidate,
                                                                  const RecordedShortcut& taking, bool englishOnly) {
    // The check needs both keys, the candidate and the one being assigned, and runs against the
    // standard defaults.
    auto issue = KeyboardAssignments::freeKeyIssue(candidate, taking, UserDefaults::standard());
    if (!issue) return std::nullopt;
    return ShortcutDialog::reason(*issue, englishOnly);
}

ShortcutDialog ShortcutConflictDialogs::keepBoth(const std::string& owner, const std::string& detail, bool englishOnly,
                                                 ShortcutDialog::KeyPicker picker) {
    ShortcutDialog dialog;
    dialog.title = formatPlaceholder(recorderEnglish("Move \u201c%@\u201d to another key", englishOnly), owner);
    // Callers pass the untranslated sentence, as the conflict overload below does, because the
    // translation happens here.
    dialog.detail = recorderEnglish(detail, englishOnly);
    dialog.confirmLabel = recorderEnglish("Move and Keep Both", englishOnly);
    dialog.cancelLabel = recorderEnglish("Cancel", englishOnly);
    dialog.picker = std::move(picker);
    return dialog;
}

ShortcutDialog ShortcutConflictDialogs::keepBoth(const ShortcutConflict& conflict, bool englishOnly,
                                                 ShortcutDialog::KeyPicker picker) {
    // The owner's name is already resolved for the language mode and is inserted as it stands.
    return keepBoth(ownerName(conflict, englishOnly),
                    "Press a free key for the existing assignment. The key you entered goes to the new one.", englishOnly,
                    std::move(picker));
}

}  // namespace kestrune
