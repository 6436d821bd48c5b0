#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Platform/SessionEvent.hpp"

#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The widget's command service as the shell wires it, the widget shows it and the event monitor
// and key-action engine call it.
//
// Stand-in until the widget's commands exist: the published status line (empty when there is
// nothing to say; `isError` when it reports a failure), the hook through which tapped input
// reaches the tracked-edits service, and a record of the commands and AI-settings updates asked
// of it.
class LightroomMenuService : public ObservableObject {
public:
    // Sends a command word ("uprightAuto", "uprightOff", "autoExposure", …) to the plug-in.
    void perform(const std::string& commandWord) { performed.push_back(commandWord); }
    // Asks the plug-in to update the AI settings of the selected photos.
    void updateAISettings() { ++aiSettingsUpdates; }

    PublishedIfChanged<std::string> status{*this, std::string()};
    PublishedIfChanged<bool> isError{*this, false};
    std::function<void(const SessionEvent&)> observeSyncInput;

    std::vector<std::string> performed;
    int aiSettingsUpdates = 0;
};

}  // namespace kestrune
