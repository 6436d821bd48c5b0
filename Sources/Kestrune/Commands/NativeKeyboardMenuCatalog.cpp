#include "Kestrune/Commands/NativeKeyboardMenuCatalog.hpp"

namespace kestrune {

NativeKeyboardMenuCatalog& NativeKeyboardMenuCatalog::shared() {
    static NativeKeyboardMenuCatalog catalog;
    return catalog;
}

void NativeKeyboardMenuCatalog::setEntries(std::vector<NativeKeyboardMenuEntry> entries) {
    entries_ = std::move(entries);
    indexCommands();
}

void NativeKeyboardMenuCatalog::indexCommands() {
    commands_.clear();
    commandsByID_.clear();
    for (const auto& entry : entries_) {
        KeyboardCommand command = entry.command();
        commandsByID_.emplace(command.id, command);
        commands_.push_back(std::move(command));
    }
}

}  // namespace kestrune
