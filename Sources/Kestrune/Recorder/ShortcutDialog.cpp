/*
 * Takes a question's record through three separate steps: which buttons it shows, what a pressed
 * button answers, and what that answer causes. buttons() builds the list from the optional parts
 * of the record, answer() maps one of those buttons to an Outcome without running anything, and
 * consequence() returns a callable for the presenter to run when it is ready. While a key picker
 * is open, offer() holds the accepted key or the rejection message, and that key is what answer()
 * needs for a picker's confirming button.
 */
#include "Kestrune/Recorder/ShortcutDialog.hpp"

#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Recorder/RecorderEnglish.hpp"

#include <type_traits>

namespace kestrune {
std::string formatPlaceholder(std::string text, const std::string& value) {
    // The inserted value is not scanned again, so a "%@" inside it stays as it is. A text without
    // the marker comes back unchanged.
    auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string ShortcutDialog::cancelTitle() const {
    if (cancelLabel) return *cancelLabel;
    return (confirm || picker) ? "Cancel" : "OK";
}

std::vector<ShortcutDialog::Button> ShortcutDialog::buttons() const {
    std::vector<Button> shown;
    shown.push_back(Button{Button::Role::cancel, cancelTitle(), false, false});
    if (alternative) shown.push_back(Button{Button::Role::alternative, alternative->label, false, false});
    if (secondary) shown.push_back(Button{Button::Role::secondary, secondary->label, false, false});
    if (picker) {
        // A picker takes precedence over a plain confirm action, and its button ignores the
        // record's destructive flag.
        shown.push_back(Button{Button::Role::confirm, confirmLabel, false, true});
    } else if (confirm || (answeredByCaller && !confirmLabel.empty())) {
        // When the caller answers, the label decides: with no confirm action and an empty label
        // the question keeps its cancelling button and gets no confirming one.
        shown.push_back(Button{Button::Role::confirm, confirmLabel, destructive, false});
    }
    return shown;
}

ShortcutDialog::Outcome ShortcutDialog::answer(const Button& button, const std::optional<RecordedShortcut>& picked) {
    switch (button.role) {
    case Button::Role::cancel: return Outcome::dismiss();
    case Button::Role::alternative: return Outcome::chosenAlternative();
    case Button::Role::secondary: return Outcome::chosenSecondary();
    case Button::Role::confirm:
        // Confirming without an accepted key counts as a dismissal, so a `picked` outcome made
        // here carries a key.
        if (button.needsPickedKey) return picked ? Outcome::picked(*picked) : Outcome::dismiss();
        return Outcome::confirmed();
    }
    return Outcome::dismiss();
}

std::function<void()> ShortcutDialog::consequence(const Outcome& outcome) const {
    switch (outcome.kind) {
    // This may be an empty function, so test the result before calling it.
    case Outcome::Kind::confirm: return confirm;
    case Outcome::Kind::secondary: return secondary ? secondary->action : std::function<void()>();
    case Outcome::Kind::picked:
        if (picker && picker->apply && outcome.key) {
            // Copies of the action and the key are captured, so the callable stays valid after the
            // record and the outcome are gone.
            return [apply = picker->apply, key = *outcome.key] { apply(key); };
        }
        return {};
    case Outcome::Kind::dismiss:
    case Outcome::Kind::alternative: return {};
    }
    return {};
}

ShortcutDialog ShortcutDialog::cannotAssign(const std::vector<std::string>& keys, bool englishOnly) {
    ShortcutDialog dialog;
    dialog.title = recorderEnglish("This key cannot be assigned", englishOnly);
    dialog.keys = keys;
    dialog.detail = recorderEnglish("Choose a key without modifiers.", englishOnly);
    dialog.cancelLabel = recorderEnglish("OK", englishOnly);
    return dialog;
}

std::string ShortcutDialog::reason(const KeyboardAssignments::FreeKeyIssue& issue, bool englishOnly) {
    return std::visit(
        [englishOnly](const auto& kind) -> std::string {
            using Kind = std::decay_t<decltype(kind)>;
            // The branch is chosen at compile time from the issue's type. In both branches with a
            // name, the template is looked up first and the name inserted afterwards, so the name
            // itself never goes through the lookup.
            if constexpr (std::is_same_v<Kind, KeyboardAssignments::UsedBy>) {
                return formatPlaceholder(recorderEnglish("This key is already used by \u201c%@\u201d. Choose a free one.", englishOnly),
                                         kind.owners);
            } else if constexpr (std::is_same_v<Kind, KeyboardAssignments::LightroomUses>) {
                return formatPlaceholder(
                    recorderEnglish("Lightroom already uses this key for \u201c%@\u201d. Choose another one.", englishOnly), kind.title);
            } else {
                return recorderEnglish("That is the key you are assigning. Choose another one.", englishOnly);
            }
        },
        issue);
}

void ShortcutDialogPicking::offer(const RecordedShortcut& key) {
    std::optional<std::string> message;
    // Without a picker or a validator there is no message, and the key is accepted.
    if (picker_ && picker_->validate) message = picker_->validate(key);
    if (message) {
        // An earlier accepted key is dropped too, so after an offer exactly one of picked_ and
        // error_ is set.
        picked_.reset();
        error_ = std::move(message);
    } else {
        picked_ = key;
        error_.reset();
    }
}

}  // namespace kestrune
