#include "Kestrune/Setup/SetupFlow.hpp"

#include <algorithm>

namespace kestrune {

const std::vector<SetupFlow::Step>& SetupFlow::order() {
    static const std::vector<Step> steps = {Step::plugin, Step::accessibility, Step::lightroom};
    return steps;
}

int SetupFlow::position(Step step) {
    const auto& steps = order();
    return static_cast<int>(std::find(steps.begin(), steps.end(), step) - steps.begin()) + 1;
}

SetupFlow SetupFlow::make(const std::optional<ConnectionSnapshot>& snapshot, const FirstRunGuidance&) {
    auto done = [&](Step step) {
        if (!snapshot) return false;
        switch (step) {
        case Step::plugin:
            return snapshot->pluginInstalled && snapshot->pluginVersion.has_value() &&
                   snapshot->pluginVersion == snapshot->requiredPluginVersion;
        case Step::accessibility: return snapshot->accessibilityGranted;
        case Step::lightroom: return snapshot->heartbeatFresh;
        }
        return false;
    };
    SetupFlow flow;
    for (Step step : order()) {
        State state = State::upcoming;
        if (done(step)) {
            state = State::done;
        } else if (!flow.current) {
            flow.current = step;
            state = State::current;
        }
        flow.steps.emplace_back(step, state);
    }
    return flow;
}

}  // namespace kestrune
