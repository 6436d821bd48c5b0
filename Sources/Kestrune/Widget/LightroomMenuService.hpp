#pragma once

#include "Platform/SessionEvent.hpp"

#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The widget's command service as the shell, the event monitor and the key-action engine use it.
//
// Stand-in until the widget's commands exist: the published status and error flag, the hook
// through which tapped input reaches the tracked-edits service, and a record of the commands and
// AI-settings updates asked of it.
class LightroomMenuService {
public:
    // Sends a command word ("uprightAuto", "uprightOff", "autoExposure", …) to the plug-in.
    void perform(const std::string& commandWord) { performed.push_back(commandWord); }
    // Asks the plug-in to update the AI settings of the selected photos.
    void updateAISettings() { ++aiSettingsUpdates; }

    std::string status;
    bool isError = false;
    std::function<void(const SessionEvent&)> observeSyncInput;

    std::vector<std::string> performed;
    int aiSettingsUpdates = 0;
};

}  // namespace kestrune
