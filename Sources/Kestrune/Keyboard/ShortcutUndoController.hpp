#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Keyboard/ShortcutStoreSnapshot.hpp"
#include "Kestrune/Keyboard/ShortcutUndoHistory.hpp"
#include "Platform/NotificationCenter.hpp"

#include <memory>

namespace kestrune {

class UserDefaults;

// Undo and redo of everything the user changes about keys, whoever wrote it: the controller watches
// the user defaults, records one snapshot of the twelve keyboard settings per turn of the main
// queue in which they changed, and on undo or redo writes a whole earlier snapshot back.
// Main thread only.
class ShortcutUndoController : public ObservableObject {
public:
    explicit ShortcutUndoController(UserDefaults& defaults);
    ~ShortcutUndoController() override;

    PublishedIfChanged<bool> canUndo{*this, false};
    PublishedIfChanged<bool> canRedo{*this, false};
    // How many undo and redo steps were written back; views re-read the settings when it grows.
    PublishedIfChanged<int> revision{*this, 0};

    // Records a change not yet captured, then writes back the step before it. Nothing to undo:
    // only the check.
    void undo();
    // Records a change not yet captured (which empties the redo steps), then writes back the step
    // undone last.
    void redo();
    // Captures the settings now and records them when they changed.
    void checkNow();
    // Starts a fresh history at the present settings; writes nothing.
    void reset();

    const ShortcutUndoHistory<ShortcutStoreSnapshot>& history() const { return history_; }

private:
    void scheduleCheck();
    void apply(const ShortcutStoreSnapshot& snapshot);
    void publishStacks();

    UserDefaults& defaults_;
    ShortcutUndoHistory<ShortcutStoreSnapshot> history_;
    std::vector<ObserverHandle> observers_;
    bool checkScheduled_ = false;
    // Queued work holds this weakly: it finds nothing once the controller is gone.
    std::shared_ptr<ShortcutUndoController*> self_;
};

}  // namespace kestrune
