#pragma once

#include <concepts>
#include <cstddef>
#include <vector>

namespace kestrune {

// Undo and redo over whole snapshots of a state: `current` is the present, `undoStack` the earlier
// snapshots (oldest first), `redoStack` the undone ones (the latest undone last). A plain value.
template <std::equality_comparable Snapshot>
struct ShortcutUndoHistory {
    static constexpr std::size_t kDefaultLimit = 50;

    Snapshot current;
    std::vector<Snapshot> undoStack;
    std::vector<Snapshot> redoStack;
    std::size_t limit = kDefaultLimit;  // the most snapshots `undoStack` keeps

    explicit ShortcutUndoHistory(Snapshot present = {}) : current(std::move(present)) {}

    // Makes `snapshot` the present, keeping the old present as the newest undo step and dropping
    // every redo step. False, and nothing changed, when it equals the present.
    bool record(Snapshot snapshot) {
        if (snapshot == current) return false;
        undoStack.push_back(std::move(current));
        if (undoStack.size() > limit) undoStack.erase(undoStack.begin(), undoStack.end() - static_cast<std::ptrdiff_t>(limit));
        current = std::move(snapshot);
        redoStack.clear();
        return true;
    }

    // Steps back: the newest undo step becomes the present and the present the latest redo step.
    // False when there is nothing to undo.
    bool stepBack() {
        if (undoStack.empty()) return false;
        redoStack.push_back(std::move(current));
        current = std::move(undoStack.back());
        undoStack.pop_back();
        return true;
    }

    // Steps forward again; false when there is nothing to redo.
    bool stepForward() {
        if (redoStack.empty()) return false;
        undoStack.push_back(std::move(current));
        current = std::move(redoStack.back());
        redoStack.pop_back();
        return true;
    }

    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }
};

}  // namespace kestrune
