#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// What the plug-in learns of the user's undo, redo and the first edit after them, through
// "Kestrune.tracked-history-input": "v1", this run's session, then one row per input (at most 128,
// oldest first) of sequence number, time, kind and photo joined by tabs. An edit is written only
// after an undo or redo (while armed). Also the content of "Kestrune.tracked-history-coverage".
struct TrackedHistoryInput {
    enum class Kind { undo, redo, edit };
    static constexpr std::size_t kMaximumRows = 128;
    static constexpr double kStateWindow = 4.0;

    TrackedHistoryInput();

    std::string session;  // a random UUID, upper case, for this run
    std::int64_t sequence = 0;
    std::vector<std::string> rows;
    bool armed = false;

    // The history file's new content after the input, or none when nothing is to be written
    // (an edit while not armed; a state record that is stale, malformed or names no photo).
    std::optional<std::string> append(Kind kind, std::string_view state, double now);
    // The coverage file's content, or none for a generation that is empty or not letters, digits
    // and "-", or a time that is not finite.
    std::optional<std::string> coveragePayload(std::string_view generation, double now, bool observerReady) const;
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
