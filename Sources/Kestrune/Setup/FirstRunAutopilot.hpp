#pragma once

#include "Kestrune/Shell/StandInService.hpp"

#include <functional>

namespace kestrune {

// First-run setup's guidance, in order of urgency.
struct FirstRunGuidance {
    enum class Level { ready, idle, working, action, attention };
    Level level = Level::idle;
};

// The setup state machine, as the shell configures, starts and reads it.
// Stand-in until setup is built: it holds the guidance and the shell's callbacks.
class FirstRunAutopilot final : public StandInService<FirstRunAutopilot> {
public:
    FirstRunGuidance guidance;

    std::function<void()> retryClickTap;
    std::function<bool()> permitsAutomaticPluginReload;
    std::function<bool()> permitsRequestedPluginReload;
    std::function<double()> automaticReloadDelay;
};

}  // namespace kestrune
