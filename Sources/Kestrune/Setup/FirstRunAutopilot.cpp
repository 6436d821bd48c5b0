#include "Kestrune/Setup/FirstRunAutopilot.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

FirstRunAutopilot& FirstRunAutopilot::shared() {
    static SharedInstance<FirstRunAutopilot> instance;
    return instance.get([] { return std::make_shared<FirstRunAutopilot>(); });
}

void FirstRunAutopilot::start() { started_ = true; }

void FirstRunAutopilot::tick(bool force) {
    ++ticks_;
    if (force) ++forcedTicks_;
}

void FirstRunAutopilot::perform(FirstRunAction action) {
    performed_.push_back(action);
    tick(true);
}

void FirstRunAutopilot::startEnable() {
    if (enableInFlight) return;
    enableInFlight = true;
    enableStartedAt_ = environment.now ? environment.now() : 0.0;
    if (!environment.enablePlugin) return;
    environment.enablePlugin([this](PluginManagerDriver::Result result) {
        enableInFlight = false;
        enableResults_.push_back(std::move(result));
    });
}

bool FirstRunAutopilot::canReloadPlugin() const {
    const auto& current = snapshot.get();
    return current && current->lightroomRunning && !enableInFlight && permitsRequestedPluginReload &&
           permitsRequestedPluginReload();
}

}  // namespace kestrune
