#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "Platform/InputEvent.hpp"
#include "Platform/Panels.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// The tracked-edits service as the shell wires it and reads it.
//
// Stand-in until the tracked-edits service exists: its sync state, the state the visibility
// rule reads, the callbacks the shell sets and a record of what reached it.
class TrackedEditsService : public ObservableObject {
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

    // True exactly while the confirmation to clear the recorded edits is up.
    bool isPresentingClearConfirmation = false;
    RecordedListVisibility recordedListVisibility;
    std::shared_ptr<RecordedEditsController> recordedController;

    int startCount = 0;
    int observedInputs = 0;
};

}  // namespace kestrune
