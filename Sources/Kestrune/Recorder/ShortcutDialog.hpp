#pragma once

#include "Kestrune/Shell/RecordedShortcut.hpp"
#include "Platform/Uuid.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One further choice of a dialog besides confirming and cancelling.
struct ShortcutDialogChoice {
    std::string label;
    std::function<void()> action;
};

// A key picker offered inside a dialog. Stand-in until the recorder is built: its keys alone.
struct ShortcutDialogPicker {
    std::vector<RecordedShortcut> keys;
};

// A question to the user in the application's dialog style.
//
// Stand-in until the dialogs are built: the fields the settings pages fill in.
struct ShortcutDialog {
    // How the user answered: the confirm button, or cancel and close.
    enum class Outcome { confirm, dismiss };

    Uuid id = Uuid::random();
    std::string title;
    std::vector<RecordedShortcut> keys;          // key caps of the new key
    std::vector<RecordedShortcut> existingKeys;  // key caps of the key in its way
    std::string detail;
    std::string confirmLabel;
    std::string cancelLabel;
    bool destructive = false;
    std::function<void()> confirm;
    bool answeredByCaller = false;
    std::optional<ShortcutDialogChoice> alternative;
    std::optional<ShortcutDialogPicker> picker;
    std::optional<ShortcutDialogChoice> secondary;
};

}  // namespace kestrune
