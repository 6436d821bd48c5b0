#pragma once

#include "Kestrune/Commands/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

// Stand-in for the live catalog of Lightroom's menu commands, holding only what the keyboard model
// reads: the entries and the commands made from them, by id. It reads no menus; until the menu
// reader lands its owner hands it the entries. Main thread only.
class NativeKeyboardMenuCatalog {
public:
    static NativeKeyboardMenuCatalog& shared();

    const std::vector<NativeKeyboardMenuEntry>& entries() const { return entries_; }
    const std::vector<KeyboardCommand>& commands() const { return commands_; }
    // For a repeated id the first command is kept.
    const std::unordered_map<std::string, KeyboardCommand>& commandsByID() const { return commandsByID_; }

    // Replaces the entries and rebuilds the commands from them.
    void setEntries(std::vector<NativeKeyboardMenuEntry> entries);

private:
    void indexCommands();
    std::vector<NativeKeyboardMenuEntry> entries_;
    std::vector<KeyboardCommand> commands_;
    std::unordered_map<std::string, KeyboardCommand> commandsByID_;
};

}  // namespace kestrune
