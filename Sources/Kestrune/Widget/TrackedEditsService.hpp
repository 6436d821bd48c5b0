#pragma once

#include "Platform/InputEvent.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// The tracked-edits service as the shell wires it and reads it.
//
// Minimal stand-in until the tracked-edits service exists: its sync state, the callbacks the
// shell sets and a record of what reached it.
class TrackedEditsService {
public:
    void start() { ++startCount; }
    void observeNativeInput(const InputEvent&) { ++observedInputs; }

    std::function<void(std::optional<int> hostPID, std::optional<std::string> module)> onModuleObservation;
    std::function<bool()> historyObserverReady;

    bool busy = false;
    bool initiating = false;
    bool dispatchPending = false;
    bool recoveryIsOverdue = false;
    double recoveryDue = 0;  // system uptime
    std::optional<std::string> token;

    int startCount = 0;
    int observedInputs = 0;
};

}  // namespace kestrune
