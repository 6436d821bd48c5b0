/*
 * Wraps the page's optional callbacks so that a row can use them without testing for a page first.
 */
#include "Kestrune/ShortcutEditor/ShortcutPageContext.hpp"

namespace kestrune {

bool ShortcutPageContext::isSelected(const std::string& rowID) const {
    // A callback that answers none matches no row, not even one with an empty id.
    return selectedRow && selectedRow() == std::optional<std::string>(rowID);
}

bool ShortcutPageContext::select(const std::string& rowID) const {
    if (!selectRow) return false;
    selectRow(rowID);
    return true;
}

bool ShortcutPageContext::ask(const ShortcutDialog& dialog) const {
    if (!dialogAction) return false;
    dialogAction(dialog);
    return true;
}

ShortcutRecorderEnvironment ShortcutPageContext::recorderEnvironment(
    std::function<void(ShortcutRecorderAppearance)> appearanceChanged) const {
    ShortcutRecorderEnvironment environment;
    environment.englishOnly = englishOnly;
    environment.appearanceChanged = std::move(appearanceChanged);
    environment.noticeAction = noticeAction;
    return environment;
}

std::function<void(const std::optional<ShortcutDialog>&)> ShortcutPageContext::conflictDelivery() const {
    // The action is copied into the returned function, which can therefore outlive this context;
    // an empty dialog is dropped here.
    return [ask = dialogAction](const std::optional<ShortcutDialog>& dialog) {
        if (dialog && ask) ask(*dialog);
    };
}

}  // namespace kestrune
