#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SessionEvent.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The widget's command service: sends one-line commands to the Lightroom plug-in through
// "Kestrune.command", runs the AI-settings update with its state file "Kestrune.ai-update-state",
// checks that Lightroom shows Develop before a Develop command, and publishes the status line the
// widget shows. One instance for the process, created by the application delegate. Main thread.
class LightroomMenuService : public ObservableObject {
public:
    // The widget command words.
    enum class Command { uprightAuto, uprightOff, autoExposure, adjust, closeAdjust, save, restore };

    static constexpr double kAIPollInterval = 0.2;
    static constexpr double kAIResponseTime = 30.0;
    static constexpr double kHintSeconds = 3.0;

    static constexpr const char* kNotRespondingMessage =
        "The Kestrune plug-in is not responding. Reload it from the widget menu, or restart Lightroom.";
    static constexpr const char* kDevelopOnlyMessage = "Kestrune works in the Develop module. Open it in Lightroom.";
    static constexpr const char* kLightroomNotRunningMessage = "Lightroom is not running";
    static constexpr const char* kNoContactMessage = "Could not contact plug-in";
    static constexpr const char* kNoResponseMessage = "No response from the Lightroom plug-in";
    // The plug-in reported that the AI-settings update failed.
    static constexpr const char* kAIUpdateFailedMessage = "Could not update AI settings";

    LightroomMenuService();
    ~LightroomMenuService() override;

    static std::string_view word(Command command);
    static std::optional<Command> commandForWord(std::string_view word);

    // Sends a command word; the outcome shows in `status` and `isError`.
    void perform(Command command);
    // The same for a command word given as text (the key-action engine's action ids); other texts
    // do nothing.
    void perform(std::string_view word);
    // Writes one raw line ("sync:…"); dropped silently while Lightroom is not running.
    void performRaw(const std::string& line);
    // Starts an AI-settings update; its progress shows in `isUpdatingAI`.
    void updateAISettings();
    // True while Lightroom shows Develop; otherwise publishes the reason (and shows it for 3 s).
    bool allowDevelopAction();

    // Plain published values: every assignment notifies, also of an unchanged value.
    PublishedValue<std::string> status{*this, std::string()};
    PublishedValue<bool> isError{*this, false};
    PublishedValue<bool> isUpdatingAI{*this, false};
    TimerHandle aiUpdateTimer;
    // The event hub's input hook (set by the application delegate).
    std::function<void(const SessionEvent&)> observeSyncInput;

private:
    struct AIWait {
        double startedAt = 0;  // system uptime
        bool runningSeen = false;
        std::optional<std::string> generation;
    };
    bool writeCommandLine(const std::string& line);
    void aiTick();
    void finishAIUpdate(const std::optional<std::string>& message);

    AIWait aiWait_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
