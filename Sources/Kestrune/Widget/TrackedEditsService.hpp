#pragma once

#include "Kestrune/Widget/PhotoResetInput.hpp"
#include "Kestrune/Widget/TrackedHistoryInput.hpp"
#include "Platform/SessionEvent.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The tracked-edits service as the shell wires it and the event monitor and key-action engine
// call it.
//
// Stand-in until the tracked-edits service exists: its sync state, the callbacks the shell and the
// event monitor set, and a record of what reached it.
class TrackedEditsService {
public:
    struct SyncRequest {
        bool all = false;
        bool withoutMasks = false;
        bool operator==(const SyncRequest&) const = default;
    };

    void start() { ++startCount; }
    void observeNativeInput(const SessionEvent&) { ++observedInputs; }
    void observeHistoryInput(TrackedHistoryInput::Kind kind) { historyInputs.push_back(kind); }
    // Copies the recorded edits (or all settings) of the first selected photo to the others.
    void sync(bool all, bool withoutMasks) { syncRequests.push_back({all, withoutMasks}); }

    std::function<void(std::optional<int> hostPID, std::optional<std::string> module)> onModuleObservation;
    std::function<bool()> historyObserverReady;
    // Installed by the event monitor: Lightroom's Auto Sync switch read afresh, or none.
    std::function<std::optional<bool>()> freshNativeAutoSyncForCopy;
    PhotoResetInput photoResetInput;

    bool busy = false;
    bool initiating = false;
    bool dispatchPending = false;
    bool recoveryIsOverdue = false;
    double recoveryDue = 0;  // system uptime
    std::optional<std::string> token;
    // The plug-in's identity of the current photo; may be empty.
    std::string currentPhotoIdentity;

    int startCount = 0;
    int observedInputs = 0;
    std::vector<TrackedHistoryInput::Kind> historyInputs;
    std::vector<SyncRequest> syncRequests;
};

}  // namespace kestrune
