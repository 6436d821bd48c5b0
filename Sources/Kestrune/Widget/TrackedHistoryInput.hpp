#pragma once

#include <string_view>

namespace kestrune {

// The user's history input that the event monitor reports to the tracked-edits service.
// Stand-in until the history input is built: only its kinds.
struct TrackedHistoryInput {
    enum class Kind { undo, redo, edit };
};

constexpr std::string_view toString(TrackedHistoryInput::Kind kind) {
    switch (kind) {
    case TrackedHistoryInput::Kind::undo: return "undo";
    case TrackedHistoryInput::Kind::redo: return "redo";
    case TrackedHistoryInput::Kind::edit: return "edit";
    }
    return "edit";
}

}  // namespace kestrune
