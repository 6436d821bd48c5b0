#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "Kestrune/Widget/PhotoResetInput.hpp"
#include "Kestrune/Widget/TrackedHistoryInput.hpp"
#include "Platform/Panels.hpp"
#include "Platform/SessionEvent.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Whether the user asked for the recorded-edits list: set from the moment the list is opened
// until its window closes.
struct RecordedListVisibility {
    bool requested = false;
};

// The recorded-edits list, as the widget's visibility rule shows and hides its panel with the
// widget. Stand-in until the list is built.
struct RecordedEditsController {
    std::shared_ptr<Panel> panel;
};

// The tracked-edits service as the shell wires it and reads it and the event monitor and
// key-action engine call it.
//
// Stand-in until the tracked-edits service exists: its sync state, the state the visibility
// rule reads, the callbacks the shell and the event monitor set, and a record of what reached it.
class TrackedEditsService : public ObservableObject {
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

    // True exactly while the confirmation to clear the recorded edits is up.
    bool isPresentingClearConfirmation = false;
    RecordedListVisibility recordedListVisibility;
    std::shared_ptr<RecordedEditsController> recordedController;

    int startCount = 0;
    int observedInputs = 0;
    std::vector<TrackedHistoryInput::Kind> historyInputs;
    std::vector<SyncRequest> syncRequests;
};

}  // namespace kestrune
