#pragma once

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Platform/Uuid.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

struct ShortcutDialog;

// A question to the user in the application's own dialog: a title, the keycaps of the keys it is
// about, a detail, the buttons and the actions behind them, and optionally a key picker, an
// alternative that leads to another question and a secondary action. A value: presenters work on
// their own copy. Every action runs on the main thread.
struct ShortcutDialog {
    // The user's answer.
    struct Outcome {
        enum class Kind { picked, dismiss, confirm, alternative, secondary };
        Kind kind = Kind::dismiss;
        std::optional<RecordedShortcut> key;  // the accepted key of `picked`

        static Outcome picked(RecordedShortcut key) { return {Kind::picked, std::move(key)}; }
        static Outcome dismiss() { return {}; }
        static Outcome confirmed() { return {Kind::confirm, std::nullopt}; }
        static Outcome chosenAlternative() { return {Kind::alternative, std::nullopt}; }
        static Outcome chosenSecondary() { return {Kind::secondary, std::nullopt}; }
        bool operator==(const Outcome&) const = default;
    };
    // A third choice that replaces this question with another; `next` runs only when it is chosen,
    // and only in presenters that show the next question themselves.
    struct Alternative {
        std::string label;
        std::function<ShortcutDialog()> next;
    };
    // A further button with an action of its own.
    struct Secondary {
        std::string label;
        std::function<void()> action;
    };
    // The question asks for a key, recorded in the dialog: `validate` gives no message to accept a
    // key or the message that rejects it; `apply` receives the accepted key when the user confirms.
    struct KeyPicker {
        std::function<std::optional<std::string>(const RecordedShortcut&)> validate;
        std::function<void(const RecordedShortcut&)> apply;
    };
    // One button, left to right: cancelling, alternative, secondary, confirming.
    struct Button {
        enum class Role { cancel, alternative, secondary, confirm };
        Role role = Role::cancel;
        std::string label;
        bool destructive = false;
        // Enabled only once the picker accepted a key.
        bool needsPickedKey = false;
        bool operator==(const Button&) const = default;
    };

    Uuid id = Uuid::random();
    std::string title;
    std::vector<std::string> keys;          // keycaps of the keys asked about, in order
    std::vector<std::string> existingKeys;  // keycaps of the assignment holding the key already
    std::string detail;
    std::string confirmLabel;  // empty for a notice that is only acknowledged
    // When absent: "Cancel" with a confirm action or a picker, otherwise "OK".
    std::optional<std::string> cancelLabel;
    bool destructive = false;
    std::function<void()> confirm;  // empty when confirming does nothing of its own
    // The caller reads the answer itself: the confirming button shows without a confirm action.
    bool answeredByCaller = false;
    std::optional<Alternative> alternative;
    std::optional<KeyPicker> picker;
    std::optional<Secondary> secondary;

    // The cancelling button's title.
    std::string cancelTitle() const;
    // The buttons this record shows, left to right. None is bound to Return; Escape presses the
    // cancelling one.
    std::vector<Button> buttons() const;
    // What pressing a button answers, given the key the picker accepted (if any).
    static Outcome answer(const Button& button, const std::optional<RecordedShortcut>& picked);

    // What a sheet presenter does after the sheet has closed: `confirm`, the secondary action, or
    // the picker's `apply` with the key; nothing for `dismiss` and `alternative` (which the
    // presenter handles by showing the next record). Absent actions are skipped.
    std::function<void()> consequence(const Outcome& outcome) const;

    // The notice that a key cannot be assigned: "This key cannot be assigned", the keys, "Choose a
    // key without modifiers." and the single button "OK".
    static ShortcutDialog cannotAssign(const std::vector<std::string>& keys, bool english);
    // The sentence that says why a key is not free; with `english` the template passes through
    // `shortcutEnglish` before the title carried by the issue goes in.
    static std::string reason(const KeyboardAssignments::FreeKeyIssue& issue, bool english);
};

// The accepted key and the error line of a dialog's key picker while the dialog is shown.
class ShortcutDialogPicking {
public:
    explicit ShortcutDialogPicking(std::optional<ShortcutDialog::KeyPicker> picker) : picker_(std::move(picker)) {}

    // A key recorded in the dialog: accepted, it becomes the picked key and the error is cleared;
    // rejected, the picked key is cleared and the message shown.
    void offer(const RecordedShortcut& key);
    const std::optional<RecordedShortcut>& picked() const { return picked_; }
    const std::optional<std::string>& error() const { return error_; }

private:
    std::optional<ShortcutDialog::KeyPicker> picker_;
    std::optional<RecordedShortcut> picked_;
    std::optional<std::string> error_;
};

// A text with its first "%@" replaced by `value`.
std::string formatPlaceholder(std::string text, const std::string& value);

}  // namespace kestrune
