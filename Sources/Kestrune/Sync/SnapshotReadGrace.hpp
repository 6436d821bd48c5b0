#pragma once

#include <optional>

namespace kestrune {

// The grace before failed reads of the plug-in's list of recorded edits count: a failure is
// reported only once failures have lasted 1.0 s. The owner clears `failedAt` after a good read
// and whenever it resets its list. A plain value, used on its owner's thread.
struct SnapshotReadGrace {
    static constexpr double kGrace = 1.0;

    // The time (seconds on the owner's clock) of the first failure of the current run.
    std::optional<double> failedAt;

    // Records a failed read at `now`; true once the run of failures has lasted 1.0 s or more.
    bool failed(double now) {
        if (!failedAt) failedAt = now;
        return now - *failedAt >= kGrace;
    }
};

}  // namespace kestrune
