#pragma once

#include "Kestrune/Commands/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

// Stand-in for the live catalog of Lightroom's menu commands, holding only what the keyboard model
// reads (the entries and the commands made from them, by id) and the process and module it was
// told of. It reads no menus: until the menu reader lands its owner hands it the entries, and a
// refresh is only counted. Main thread only.
class NativeKeyboardMenuCatalog {
public:
    static NativeKeyboardMenuCatalog& shared();

    const std::vector<NativeKeyboardMenuEntry>& entries() const { return entries_; }
    const std::vector<KeyboardCommand>& commands() const { return commands_; }
    // For a repeated id the first command is kept.
    const std::unordered_map<std::string, KeyboardCommand>& commandsByID() const { return commandsByID_; }

    // Replaces the entries and rebuilds the commands from them.
    void setEntries(std::vector<NativeKeyboardMenuEntry> entries);

    // Lightroom's process and module as the tracked-edits service observed them: another (or no)
    // process forgets the entries and the module; a new module other than "unknown" is
    // remembered and asks for a refresh of the menus.
    void observeModule(std::optional<int> hostPID, std::optional<std::string> module);
    const std::optional<std::string>& module() const { return module_; }
    int refreshRequests() const { return refreshRequests_; }

private:
    void indexCommands();
    std::vector<NativeKeyboardMenuEntry> entries_;
    std::vector<KeyboardCommand> commands_;
    std::unordered_map<std::string, KeyboardCommand> commandsByID_;
    std::optional<int> hostPID_;
    std::optional<std::string> module_;
    int refreshRequests_ = 0;
};

}  // namespace kestrune
