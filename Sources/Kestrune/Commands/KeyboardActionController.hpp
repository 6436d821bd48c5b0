#pragma once

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Kestrune/Observation/LightroomInputFocus.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Platform/Logger.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/SessionEvent.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class LightroomMenuService;
class TrackedEditsService;
class UserDefaults;

// The key-action engine: decides for every key event of the shared session tap whether it passes,
// passes rewritten (to a remap's target or to Lightroom's documented key, tagged as the
// application's own), is swallowed (silently or with the system beep) or is swallowed and carried
// out by a route: a Lightroom menu item pressed, a plug-in key request written, or one of the
// application's own actions. The decision taken at a key-down (a press) is kept per key code, so
// that the key's repeats and key-up follow it and a rewritten key is released as the key it became.
//
// Main thread only.
class KeyboardActionController : public std::enable_shared_from_this<KeyboardActionController> {
public:
    static constexpr const char* kRequestFileName = "Kestrune.tracked-keyboard-request";
    static constexpr const char* kGenerationFileName = "Kestrune.tracked-generation";
    static constexpr const char* kDisabledMessage = "This command is currently unavailable in Lightroom.";
    static constexpr const char* kUnavailableMessage = "Menu command unavailable. Refresh the Lightroom menu list.";
    static constexpr const char* kResetCropID = "adobe.13fd19e282cf4b2c4568";
    static constexpr double kPendingRequestAge = 2.0;
    static constexpr std::uintmax_t kMaximumGenerationSize = 4096;

    // The injected operations; any left empty falls back to the shared engine's default.
    struct Operations {
        // Lightroom's process id while Lightroom is the frontmost application.
        std::function<std::optional<int>()> foreground;
        std::function<LightroomInputFocus::State(int pid)> focus;
        std::function<std::optional<KeyboardHostContext>()> context;
        std::function<std::vector<NativeKeyboardMenuEntry>(const KeyboardCommand&)> matchingMenus;
        std::function<bool(const KeyboardCommand&)> conflictingMenu;
        // Called instead of posting a synthetic key-up; none in the shared engine.
        std::function<void(const RecordedShortcut&, int pid)> released;
    };

    struct Press {
        int pid = 0;
        std::optional<RecordedShortcut> target;  // none: the key was swallowed
        bool operator==(const Press&) const = default;
    };

    // The engine over the standard user defaults, with its lifecycle observers, made on first use.
    static KeyboardActionController& shared();
    static std::shared_ptr<KeyboardActionController> make(UserDefaults& defaults, bool observeLifecycle,
                                                          Operations operations = {});

    KeyboardActionController(UserDefaults& defaults, Operations operations);

    // True: swallow the event. False: let it go on, possibly rewritten in place.
    bool process(std::uint32_t type, SessionEvent& event, LightroomMenuService* service, TrackedEditsService* tracked);
    // Releases every held press (a tagged key-up of each rewritten target goes to its process) and
    // keeps the presses without targets, so that the physical keys' repeats and key-ups are swallowed.
    void interrupt();

    // The routes.
    void performMenu(const std::vector<std::string>& path, int pid, LightroomMenuService* service, bool responsive);
    void runAction(const KeyboardCommand& command, int pid, LightroomMenuService* service, TrackedEditsService* tracked);
    void native(const std::string& action, TrackedEditsService* tracked);

    // The menu path of a key that toggles a Lightroom tool or resets the crop, in Lightroom's language.
    std::optional<std::vector<std::string>> toolMenuPath(const KeyboardCommand& command) const;

    const std::map<std::uint16_t, Press>& presses() const { return presses_; }
    const std::filesystem::path& directory() const { return directory_; }

    // "ToolShortcut" under "com.kestrune.app".
    static const Logger& toolLog();
    // The five lines of a plug-in key request.
    static std::string requestText(const std::string& generation, double time, const std::string& action,
                                   const std::string& photoIdentity);
    // The shortest decimal text that reads back as `seconds`, always with a point: 1700000000 gives
    // "1700000000.0".
    static std::string timeText(double seconds);
    // The seven action words that switch Lightroom's module; the only ones sent without a photo.
    static const std::set<std::string>& moduleActions();

private:
    void installObservers();
    void recordPress(std::uint16_t key, int pid, std::optional<RecordedShortcut> target);
    bool rewrite(SessionEvent& event, const RecordedShortcut& target) const;
    bool beep(std::uint16_t key, int pid);
    void release(const RecordedShortcut& target, int pid) const;
    void playBeep() const;

    std::map<std::uint16_t, Press> presses_;
    UserDefaults& defaults_;
    Operations operations_;
    ObserverHandle observer_;
    ObserverHandle shutdownObserver_;
    std::filesystem::path directory_;
};

}  // namespace kestrune
