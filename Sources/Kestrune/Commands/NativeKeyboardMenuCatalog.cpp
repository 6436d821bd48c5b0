/*
 * Keeps the menu entries and the two command views made from them in step: setEntries replaces the
 * entries and rebuilds both, and observeModule empties them when the process changes.
 */
#include "Kestrune/Commands/NativeKeyboardMenuCatalog.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

NativeKeyboardMenuCatalog& NativeKeyboardMenuCatalog::shared() {
    static SharedInstance<NativeKeyboardMenuCatalog> instance;
    return instance.get([] { return std::make_shared<NativeKeyboardMenuCatalog>(); });
}

void NativeKeyboardMenuCatalog::observeModule(std::optional<int> hostPID, std::optional<std::string> module) {
    if (!hostPID || hostPID != hostPID_) {
        setEntries({});
        // Forgetting the module makes the same module count as new: "develop" in process 100, then
        // in 200, asks for two refreshes.
        module_.reset();
    }
    hostPID_ = hostPID;
    if (!hostPID || !module || *module == "unknown") return;
    if (module != module_) {
        module_ = module;
        ++refreshRequests_;
    }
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
        // Copied here because the next line moves the command away.
        commandsByID_.emplace(command.id, command);
        commands_.push_back(std::move(command));
    }
}

}  // namespace kestrune
