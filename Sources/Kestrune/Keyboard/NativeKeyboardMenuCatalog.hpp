#pragma once

#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuReader.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/Workspace.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

class UserDefaults;

// Lightroom's menu commands: every command ever read (saved under "keyboard.menuCatalog.v1"), the
// menus exactly as read in Lightroom's current module (the active menus), the answers the
// key-action engine asks of them, and presses of menu items.
//
// Lightroom's menus are read again whenever Lightroom comes to the front or reports another module;
// scans run one at a time on the queue "Kestrune.KeyboardMenus" and refreshes asked for meanwhile
// are coalesced into one; presses run in order on "Kestrune.KeyboardMenuActions", never behind a
// scan. Everything but the queued work is main-thread business.
class NativeKeyboardMenuCatalog : public ObservableObject, public std::enable_shared_from_this<NativeKeyboardMenuCatalog> {
public:
    static constexpr const char* kMenuQueueLabel = "Kestrune.KeyboardMenus";
    static constexpr const char* kExecutionQueueLabel = "Kestrune.KeyboardMenuActions";
    static constexpr const char* kOpenLightroomMessage = "Open Lightroom to read its menus.";
    static constexpr const char* kIncompleteMessage = "Could not read all Lightroom menus. Saved commands are available.";
    static constexpr double kRetryDelay = 0.5;
    static constexpr double kRequestMaximumAge = 0.5;
    static constexpr double kPressRetryDelay = 0.035;

    // Created on first use, on the main thread.
    static NativeKeyboardMenuCatalog& shared();
    NativeKeyboardMenuCatalog();

    PublishedIfChanged<std::vector<NativeKeyboardMenuEntry>> entries{*this, {}};
    PublishedIfChanged<bool> scanning{*this, false};
    PublishedIfChanged<std::string> message{*this, std::string()};

    // The command form of every entry, in entry order, and by id (the first of a repeated id).
    const std::vector<KeyboardCommand>& commands() const { return commands_; }
    const std::unordered_map<std::string, KeyboardCommand>& commandsByID() const { return commandsByID_; }

    // Lightroom's process and module as the tracked-edits service observes them every 0.1 s.
    void observeModule(std::optional<int> hostPID, std::optional<std::string> module);
    // Reads Lightroom's menus again, or marks a refresh pending while a scan runs.
    void refresh(bool isRetry);

    // The active index while Lightroom's current module is the one it was read in, else an empty one.
    NativeKeyboardMenuMatching::Index presentationIndex() const;
    // The active rows that stand for the command (same gate).
    std::vector<NativeKeyboardMenuEntry> menuForCommand(const KeyboardCommand& command) const;
    // Whether the command is ambiguous in the active menus or its documented key is taken there (same gate).
    bool hasConflictingShortcut(const KeyboardCommand& command) const;

    // Presses the menu item at `path` in Lightroom (`pid`) on the execution queue and reports one
    // outcome word on the main thread: the reader's words, "unavailable" (not a Lightroom path:
    // reported at once) or "context" (the request went stale or Lightroom's module changed).
    void execute(const std::vector<std::string>& path, int pid, bool retryBeforePress, bool allowMissingModule,
                 std::function<void(const std::string&)> report);

    // Observed state, for the shell and tests.
    const std::vector<NativeKeyboardMenuEntry>& activeEntries() const { return activeEntries_; }
    const std::optional<std::string>& activeModule() const { return activeModule_; }
    const std::optional<int>& observedPID() const { return observedPID_; }
    const std::optional<std::string>& observedModule() const { return observedModule_; }
    bool refreshPending() const { return refreshPending_; }
    const std::optional<double>& retryAfter() const { return retryAfter_; }
    // Scans started since creation.
    int scansStarted() const { return scansStarted_; }

    // Merges scanned entries into `current` (a scanned entry replaces the one of the same id) and
    // orders the result by path.
    static std::vector<NativeKeyboardMenuEntry> merged(const std::vector<NativeKeyboardMenuEntry>& current,
                                                       const std::vector<NativeKeyboardMenuEntry>& scanned);
    // Stores entries as JSON data under "keyboard.menuCatalog.v1"; false when they cannot be encoded.
    static bool store(const std::vector<NativeKeyboardMenuEntry>& entries, UserDefaults& defaults);

private:
    void install();
    void setEntries(std::vector<NativeKeyboardMenuEntry> value);
    void indexCommands();
    void completeScan(NativeKeyboardMenuReader::Scan scan, int pid, const RunningApplicationPtr& application,
                      bool isRetry, std::optional<std::string> notedModule);
    bool gateOpen() const;

    std::vector<KeyboardCommand> commands_;
    std::unordered_map<std::string, KeyboardCommand> commandsByID_;
    std::vector<NativeKeyboardMenuEntry> activeEntries_;
    NativeKeyboardMenuMatching::Index activeIndex_;
    std::optional<std::string> activeModule_;
    std::optional<int> observedPID_;
    std::optional<std::string> observedModule_;
    bool refreshPending_ = false;
    std::optional<double> retryAfter_;
    ObserverHandle activationObserver_;
    std::shared_ptr<DispatchQueue> executionQueue_;
    std::shared_ptr<DispatchQueue> queue_;
    int scansStarted_ = 0;
};

}  // namespace kestrune
