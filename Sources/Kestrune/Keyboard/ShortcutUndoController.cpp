/*
 * Feeds the undo history from change notices: a notice queues a check, the check captures the
 * settings, and the history records them only if they differ from its present. Both flags are
 * published from the history after a check, a step or a reset.
 */
#include "Kestrune/Keyboard/ShortcutUndoController.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {

ShortcutUndoController::ShortcutUndoController(UserDefaults& defaults)
    : defaults_(defaults),
      history_(ShortcutStoreSnapshot::capture(defaults)),
      self_(std::make_shared<ShortcutUndoController*>(this)) {
    auto& center = Platform::current().notifications;
    std::weak_ptr<ShortcutUndoController*> weak = self_;
    auto handler = [weak](const Notification&) {
        if (auto self = weak.lock()) (*self)->scheduleCheck();
    };
    observers_.push_back(center.addObserver(kUserDefaultsDidChangeNotification, nullptr, DeliveryQueue::main, handler));
    observers_.push_back(center.addObserver(KeyboardAssignments::didReplaceShortcut, nullptr, DeliveryQueue::main, handler));
}

ShortcutUndoController::~ShortcutUndoController() {
    auto& center = Platform::current().notifications;
    for (const auto& observer : observers_) center.removeObserver(observer);
}

void ShortcutUndoController::scheduleCheck() {
    // Several notices before the queued check runs make one check, and so at most one undo step.
    // The flag drops before that check, so a notice during it can queue another.
    if (checkScheduled_) return;
    checkScheduled_ = true;
    std::weak_ptr<ShortcutUndoController*> weak = self_;
    Platform::current().mainLoop.async([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->checkScheduled_ = false;
        (*self)->checkNow();
    });
}

void ShortcutUndoController::checkNow() {
    history_.record(ShortcutStoreSnapshot::capture(defaults_));
    publishStacks();
}

void ShortcutUndoController::undo() {
    // With A recorded and B not yet captured, this pushes A and makes B the present, so the step
    // back restores A and leaves B for redo.
    checkNow();
    if (!history_.stepBack()) return;
    apply(history_.current);
}

void ShortcutUndoController::redo() {
    // An uncaptured change empties the redo steps here, so the step forward fails and that change
    // stays in place.
    checkNow();
    if (!history_.stepForward()) return;
    apply(history_.current);
}

void ShortcutUndoController::apply(const ShortcutStoreSnapshot& snapshot) {
    // `current` is already the snapshot written, so the check its change notice queues records nothing.
    snapshot.restore(defaults_);
    // Raised after the write, so views that re-read on it find the restored settings.
    revision = revision.get() + 1;
    publishStacks();
}

void ShortcutUndoController::reset() {
    history_ = ShortcutUndoHistory<ShortcutStoreSnapshot>(ShortcutStoreSnapshot::capture(defaults_));
    publishStacks();
}

void ShortcutUndoController::publishStacks() {
    canUndo = history_.canUndo();
    canRedo = history_.canRedo();
}

}  // namespace kestrune
