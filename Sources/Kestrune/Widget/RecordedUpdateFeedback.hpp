#pragma once

#include "Kestrune/Widget/RecordedEditEntry.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Decides when exactly one recorded setting of the first selected photo changed (a slider moved),
// so that the copy button can emphasise it for a moment, and keeps undo and redo from counting
// as edits. A plain value of the tracked-edits service; times are system uptime. Main thread.
struct RecordedUpdateFeedback {
    static constexpr double kFullStrength = 0.18;  // seconds at full strength
    static constexpr double kFade = 0.09;          // then falling to 0 over this long
    static constexpr double kHistoryResume = 0.4;  // an undo or redo suppresses at least this long

    // The situation in which recorded values are compared.
    struct Context {
        std::string owner;
        std::string generation;
        std::vector<bool> exclusions;  // per exclusion-catalog option, catalog order
        std::int64_t selected = 0;
        bool operator==(const Context&) const = default;
    };

    std::optional<Context> context;
    std::optional<std::map<std::string, std::string>> values;
    std::optional<double> updatedAt;
    bool historySuppressed = false;
    bool resumeAfterHistory = false;
    double historyAt = 0;

    // The visible entries after a good list read.
    void observe(const std::vector<RecordedEditEntry>& entries, const std::optional<Context>& context, double now);
    // The emphasis now, 0 to 1.
    double emphasis(const std::optional<Context>& context, double now);
    // An undo or redo, and an edit, seen by the history input.
    void historyMoved(double now);
    void edited();
    // A failed list read: the values compared so far are forgotten.
    void forget();

private:
    void align(const std::optional<Context>& given);
};

}  // namespace kestrune
