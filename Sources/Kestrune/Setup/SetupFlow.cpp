/*
 * Turns a connection snapshot and the guidance into a state for each setup step. make() tests the
 * steps in order() and marks the first unfinished one as current.
 */
#include "Kestrune/Setup/SetupFlow.hpp"

namespace kestrune {

std::optional<SetupStep> setupStep(int rawValue) {
    // Must match the enum's range 0 to 2, since the cast itself checks nothing.
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<SetupStep>(rawValue);
}

const std::vector<SetupStep>& SetupFlow::order() {
    static const std::vector<SetupStep> steps = {SetupStep::plugin, SetupStep::accessibility, SetupStep::lightroom};
    return steps;
}

int SetupFlow::position(SetupStep step) { return static_cast<int>(step) + 1; }

SetupFlow::State SetupFlow::state(SetupStep step) const {
    auto found = states.find(step);
    return found == states.end() ? State::upcoming : found->second;
}

SetupFlow SetupFlow::make(const std::optional<ConnectionSnapshot>& snapshot, const FirstRunGuidance& guidance) {
    using Issue = ConnectionSnapshot::Issue;
    auto done = [&](SetupStep step) {
        if (!snapshot) return false;
        const Issue issue = snapshot->issue();
        switch (step) {
        // Relies on the declaration order of Issue: whatever comes after pluginNewer counts as a
        // finished plug-in step.
        case SetupStep::plugin: return issue > Issue::pluginNewer;
        case SetupStep::accessibility:
            // Granted on paper but refused by the system keeps the step open.
            return snapshot->accessibilityGranted && guidance.title != FirstRunGuidance::kPermissionRefused;
        case SetupStep::lightroom: return issue == Issue::ready;
        }
        return false;
    };
    SetupFlow flow;
    // With the plug-in missing but Accessibility granted, the states are current, done, upcoming.
    // Without a snapshot nothing is done, so they are current, upcoming, upcoming.
    for (SetupStep step : order()) {
        if (done(step)) {
            flow.states[step] = State::done;
        } else if (!flow.current) {
            flow.current = step;
            flow.states[step] = State::current;
        } else {
            flow.states[step] = State::upcoming;
        }
    }
    return flow;
}

}  // namespace kestrune
