/*
 * Answers key events by passing them, rewriting them in place, or swallowing them with or without
 * starting a menu press or action. process looks first in presses_, where an earlier key-down left
 * its decision, so that repeats and the key-up follow it. A fresh key-down with nothing held goes
 * on through the stored assignments, the focus, conflicts and the command's scope. Paths that take
 * the key call recordPress before they answer. interrupt releases held targets when Lightroom
 * loses the front or the application ends.
 */
#include "Kestrune/Commands/KeyboardActionController.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Foundation/KeyboardToolToggle.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// Event flags are cut to these bits before they are compared, so that unrelated flags cannot keep
// a shortcut from matching.
constexpr std::uint64_t kModifierKeys = RecordedShortcut::kModifierKeyMask;

// Fills the five lookups that process calls without checking them. released stays empty when it
// was not given: release tests it and posts a real key-up instead.
KeyboardActionController::Operations withDefaults(KeyboardActionController::Operations operations) {
    if (!operations.foreground) {
        operations.foreground = []() -> std::optional<int> {
            auto front = LightroomClassic::frontmost();
            if (!front) return std::nullopt;
            return front->processIdentifier();
        };
    }
    if (!operations.focus) operations.focus = [](int pid) { return LightroomInputFocus::query(pid); };
    if (!operations.context) operations.context = [] { return KeyboardHostContext::read(4.0); };
    if (!operations.matchingMenus) {
        operations.matchingMenus = [](const KeyboardCommand& command) {
            return NativeKeyboardMenuCatalog::shared().menuForCommand(command);
        };
    }
    if (!operations.conflictingMenu) {
        operations.conflictingMenu = [](const KeyboardCommand& command) {
            return NativeKeyboardMenuCatalog::shared().hasConflictingShortcut(command);
        };
    }
    return operations;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

KeyboardActionController& KeyboardActionController::shared() {
    static SharedInstance<KeyboardActionController> instance;
    return instance.get([] { return make(UserDefaults::standard(), true); });
}

std::shared_ptr<KeyboardActionController> KeyboardActionController::make(UserDefaults& defaults, bool observeLifecycle,
                                                                         Operations operations) {
    auto engine = std::make_shared<KeyboardActionController>(defaults, std::move(operations));
    // Has to wait until the shared pointer exists: inside the constructor weak_from_this would
    // give an empty pointer and the observers would never reach the engine.
    if (observeLifecycle) engine->installObservers();
    return engine;
}

KeyboardActionController::KeyboardActionController(UserDefaults& defaults, Operations operations)
    : defaults_(defaults),
      operations_(withDefaults(std::move(operations))),
      directory_(Platform::current().home.pluginExchange()) {}

const Logger& KeyboardActionController::toolLog() {
    static const Logger log("com.kestrune.app", "ToolShortcut");
    return log;
}

void KeyboardActionController::installObservers() {
    auto& platform = Platform::current();
    // The callbacks hold the engine weakly, so registering them does not keep it alive, and a
    // notification that outlives it does nothing.
    std::weak_ptr<KeyboardActionController> weak = weak_from_this();
    shutdownObserver_ = platform.notifications.addObserver(kApplicationWillTerminateNotification, nullptr,
                                                           DeliveryQueue::main, [weak](const Notification&) {
                                                               if (auto self = weak.lock()) self->interrupt();
                                                           });
    observer_ = platform.workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            auto self = weak.lock();
            if (!self) return;
            // Activations that leave Lightroom in front must not disturb keys that are still held
            // or a request that is still waiting.
            if (LightroomClassic::frontmost()) return;
            self->interrupt();
            // A waiting plug-in request is withdrawn along with the held keys. The error code
            // keeps a failed removal from throwing.
            std::error_code ignored;
            std::filesystem::remove(self->directory_ / kRequestFileName, ignored);
        });
}

// Replaces any entry for the key. A press without a target makes process swallow the repeats and
// the key-up that follow.
void KeyboardActionController::recordPress(std::uint16_t key, int pid, std::optional<RecordedShortcut> target) {
    presses_[key] = Press{pid, std::move(target)};
}

// Returns false so that callers can hand it straight back as process's answer to let the event go
// on. The event keeps its type and autorepeat field, so the same call serves key-downs, repeats
// and key-ups. The tag makes process ignore the event if it meets it again.
bool KeyboardActionController::rewrite(SessionEvent& event, const RecordedShortcut& target) const {
    event.setIntegerField(SessionEventField::keyboardKeycode, target.keyCode);
    event.setFlags(target.modifiers);
    event.setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
    event.setUnicodeString({});
    return false;
}

void KeyboardActionController::playBeep() const { Platform::current().application.beep(); }

// The press is recorded without a target, so a refused key that is held down beeps once: its
// repeats are swallowed at step 5 before any lookup.
bool KeyboardActionController::beep(std::uint16_t key, int pid) {
    recordPress(key, pid, std::nullopt);
    playBeep();
    return true;
}

// Sends the key-up to the process that got the key-down, by its id, so Lightroom need not be in
// front. The tag keeps process from taking it for a key of the user.
void KeyboardActionController::release(const RecordedShortcut& target, int pid) const {
    if (operations_.released) {
        operations_.released(target, pid);
        return;
    }
    auto& taps = Platform::current().eventTaps;
    auto keyUp = taps.createKeyboardEvent(target.keyCode, false);
    if (!keyUp) return;  // no event can be made: the press ends all the same
    keyUp->setFlags(target.modifiers);
    keyUp->setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
    keyUp->setIntegerField(SessionEventField::keyboardAutorepeat, 0);
    taps.postToPid(pid, *keyUp);
}

// The first step that settles the event returns, so the order of the steps is their precedence.
// Moving one changes which rule wins when a key has both a command and a remap.
bool KeyboardActionController::process(std::uint32_t type, SessionEvent& event, LightroomMenuService* service,
                                       TrackedEditsService* tracked) {
    // 1–3. Key events that are not the application's own, by their key code.
    if (!SessionEventType::isKey(type)) return false;
    // Looking up an event already rewritten could apply a second remap: with A to B and B to C, A
    // would end as C.
    if (event.integerField(SessionEventField::sourceUserData) == kOwnEventTag) return false;
    const std::uint16_t key = event.keyCode();
    const bool keyDown = type == SessionEventType::keyDown;
    const bool repeat = event.integerField(SessionEventField::keyboardAutorepeat) != 0;

    // 4. A fresh key-down ends the old press of its key.
    if (keyDown && !repeat) {
        // An entry still present here means the key-up was not seen. It is copied and erased
        // before release, and the new key-down is then decided from scratch.
        if (auto old = presses_.find(key); old != presses_.end()) {
            Press ended = old->second;
            presses_.erase(old);
            if (ended.target) release(*ended.target, ended.pid);
        }
    }

    // 5. A held press decides repeats and the key-up.
    if (auto held = presses_.find(key); held != presses_.end()) {
        // A copy, because the next line erases the entry on a key-up while the press is still
        // needed below.
        Press press = held->second;
        if (!keyDown) presses_.erase(held);
        // Also the path for presses whose target interrupt has already released, so their key-up
        // is not sent twice.
        if (!press.target) return true;
        auto front = operations_.foreground();
        if (!front || *front != press.pid) {
            // Lightroom lost the front before its activation observer ran: the key-up still
            // releases the target in Lightroom, which would otherwise keep it held.
            if (!keyDown) release(*press.target, press.pid);
            return true;
        }
        // The recorded target is used, not the current assignments, so a change of shortcuts while
        // the key is down cannot leave the old target held.
        return rewrite(event, *press.target);
    }

    // 6–7. Nothing held: only a fresh key-down with Lightroom in front is decided.
    if (!keyDown || repeat) return false;
    std::optional<int> foreground = operations_.foreground();
    if (!foreground) return false;
    const int pid = *foreground;

    // 8. The enabled commands on this key, from the one load of the stored state.
    const std::uint64_t modifiers = event.flags() & kModifierKeys;
    // Has to live until the function returns: assigned and remap both refer into it.
    auto loaded = ShortcutStore::loadAssignments(defaults_);
    const AssignedShortcuts& assigned = loaded->enabled;
    std::vector<KeyboardCommand> commands;
    for (const auto& [id, shortcut] : assigned) {
        // Modifiers must match exactly: a shortcut stored with Shift answers neither the bare key
        // nor the key with Shift and Command.
        if (shortcut.keyCode != key || shortcut.modifiers != modifiers) continue;
        if (auto command = KeyboardAssignments::command(id, defaults_)) commands.push_back(std::move(*command));
    }

    // 9. One command, by Lightroom's module and tool when several share the key.
    std::optional<KeyboardHostContext> context;
    // One match needs no tie-break, so the context is not read and resolve gets neither module nor
    // tool.
    if (commands.size() >= 2) context = operations_.context();
    std::optional<std::string> contextModule = context ? std::optional<std::string>(context->module) : std::nullopt;
    std::optional<std::string> contextTool = context ? std::optional<std::string>(context->tool) : std::nullopt;
    std::optional<KeyboardCommand> command =
        KeyboardAssignments::resolve(std::move(commands), assigned, contextModule, contextTool);

    // 10. The first enabled remap of the key.
    const KeyboardRemap* remap = nullptr;
    // When two enabled remaps share a source, their order in the list decides.
    for (const auto& candidate : loaded->state.remaps) {
        if (candidate.enabled && candidate.source.keyCode == key && candidate.source.modifiers == modifiers) {
            remap = &candidate;
            break;
        }
    }

    // 11–12. Nothing assigned, or the focus holds keys: the key reaches Lightroom as it is.
    if (!command && !remap) return false;
    const LightroomInputFocus::State focus = operations_.focus(pid);
    // No press is recorded, so the repeats and the key-up pass through unchanged too.
    if (focus == LightroomInputFocus::State::blocked) return false;

    // 13–14. Only a tool toggle or Reset Crop acts while the focus cannot be read.
    std::optional<std::vector<std::string>> toolPath;
    if (command) toolPath = toolMenuPath(*command);
    if (focus == LightroomInputFocus::State::unknown && !toolPath) {
        recordPress(key, pid, std::nullopt);
        return true;
    }

    // 15. A key that another assignment owns in an overlapping scope passes unchanged.
    std::optional<RecordedShortcut> own;
    // The command's stored shortcut comes first; the remap's source stands in when that gives
    // nothing. With neither, the conflict check is skipped.
    if (command) {
        if (auto found = loaded->state.commands.find(command->id); found != loaded->state.commands.end()) {
            own = found->second;
        }
    }
    if (!own && remap) own = remap->source;
    if (own) {
        // The command and the remap found for this key are both left out of the search, so that
        // they do not count as conflicts with themselves.
        std::optional<std::string> excluding = command ? std::optional<std::string>(command->id) : std::nullopt;
        std::optional<Uuid> remapID = remap ? std::optional<Uuid>(remap->id) : std::nullopt;
        if (KeyboardAssignments::conflict(*own, excluding, remapID, defaults_, false)) return false;
    }

    // 16. Tool toggles and Reset Crop press their menu item.
    if (toolPath) {
        // Comes before the availability and scope tests, so those cannot refuse a tool toggle or
        // Reset Crop. The final true makes performMenu log the outcome and fail without a beep.
        recordPress(key, pid, std::nullopt);
        performMenu(*toolPath, pid, service, true);
        return true;
    }

    // 17. A remap alone.
    if (!command) {
        recordPress(key, pid, remap->target);
        return rewrite(event, remap->target);
    }

    // 18–20. The command's availability and scope.
    if (command->unavailableReason) {
        recordPress(key, pid, std::nullopt);
        return true;
    }
    // Step 9 reads a context only for shared keys, so it is read here for the scope tests. Without
    // one, module and tool are compared as empty strings.
    auto current = operations_.context();
    const std::string currentModule = current ? current->module : std::string();
    const std::string currentTool = current ? current->tool : std::string();
    auto modulesAllowed = KeyboardShortcutCatalog::allowedModules(*command, assigned);
    // An empty list means no limit. If the list holds only "develop" and the current module is
    // "library", the key beeps.
    if (!modulesAllowed.empty() && !contains(modulesAllowed, currentModule)) return beep(key, pid);
    const auto tools = command->contextualDevelopTools();
    // When the contextual set exists it replaces the single required tool, which is then not
    // looked at.
    if (tools) {
        if (tools->count(currentTool) == 0) return beep(key, pid);
    } else if (command->requiredTool && (!current || current->tool != *command->requiredTool)) {
        return beep(key, pid);
    }

    // 21. Lightroom's own keystroke for the reserved keys and the contextual tool commands.
    const std::optional<RecordedShortcut>& documented = command->documentedShortcut;
    // Must stay ahead of step 22, which would send a command that has a menu path to its menu
    // instead of sending the keystroke.
    if (documented && (NativeKeyboardMenuMatching::isReservedDocumentedKey(*documented) || tools)) {
        RecordedShortcut target = command->menuPath ? *documented : KeyboardLayoutInfo::localized(*documented);
        recordPress(key, pid, target);
        return rewrite(event, target);
    }

    // 22. Plug-in actions, menu paths and own actions run after the event has been answered.
    if (command->sdkAction() || command->menuPath || !documented) {
        // A remap on the same key wins over these routes: its target is sent and the action does
        // not run.
        if (remap) {
            recordPress(key, pid, remap->target);
            return rewrite(event, remap->target);
        }
        recordPress(key, pid, std::nullopt);
        // The queued call owns a copy of the command, since the local one is gone by then. service
        // and tracked are plain pointers and must still exist when it runs. runAction checks the
        // front and the focus again.
        std::weak_ptr<KeyboardActionController> weak = weak_from_this();
        Platform::current().mainLoop.async([weak, action = *command, pid, service, tracked] {
            if (auto self = weak.lock()) self->runAction(action, pid, service, tracked);
        });
        return true;
    }

    // 23. A documented catalog command: rewritten, or its one Lightroom menu item pressed.
    const RecordedShortcut target = KeyboardLayoutInfo::localized(*documented);
    const std::vector<NativeKeyboardMenuEntry> items = operations_.matchingMenus(*command);
    // With no matching item the documented key is sent, unless the catalog reports a conflict: the
    // keystroke could then set off a different command.
    if (items.empty()) {
        if (operations_.conflictingMenu(*command)) return beep(key, pid);
        recordPress(key, pid, target);
        return rewrite(event, target);
    }
    if (items.size() == 1) {
        const auto& item = items.front();
        // For these two titles the keystroke is sent when the item carries exactly the target's
        // key and modifiers; otherwise the item is pressed by its path.
        const bool panels = command->title == "Show/hide side panels" || command->title == "Show/hide all panels";
        if (panels && item.shortcut && item.shortcut->keyCode == target.keyCode &&
            item.shortcut->modifiers == target.modifiers) {
            recordPress(key, pid, target);
            return rewrite(event, target);
        }
        recordPress(key, pid, std::nullopt);
        performMenu(item.path, pid, service, false);
        return true;
    }
    // Two or more items match, and nothing here tells which one is meant, so none is pressed.
    return beep(key, pid);
}

// Tries the assigned tool toggle, then the Reset Crop id, then the command's own menu path if the
// labels recognise it as one of those items. An empty result leaves the command to the ordinary
// rules, which swallow it while the focus is unknown.
std::optional<std::vector<std::string>> KeyboardActionController::toolMenuPath(const KeyboardCommand& command) const {
    if (auto toggle = assignedCommand(command)) return LightroomLabels::current().toolToggleMenuPath(*toggle);
    if (command.id == kResetCropID) return LightroomLabels::current().resetCropMenuPath();
    if (command.menuPath) {
        LightroomLabels labels = LightroomLabels::current();
        if (labels.isToolToggleMenuPath(*command.menuPath) || labels.isResetCropMenuPath(*command.menuPath)) {
            return command.menuPath;
        }
    }
    return std::nullopt;
}

void KeyboardActionController::interrupt() {
    for (auto& [key, press] : presses_) {
        if (press.target) release(*press.target, press.pid);
        // Clearing the target keeps a second interrupt, or the key's own key-up, from releasing it
        // again.
        press.target.reset();
    }
}

}  // namespace kestrune
