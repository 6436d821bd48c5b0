#pragma once

#include <optional>

namespace kestrune {

// Keeps a status on screen for at least 1.4 s so that fast-changing statuses do not flicker. It
// schedules nothing: when it answers a delay, the caller comes back after it and calls `promote`.
template <class Status>
struct StatusPacer {
    static constexpr double kMinimumDisplay = 1.4;

    std::optional<Status> shown;
    double shownAt = -62135596800.0;  // long ago
    std::optional<Status> pending;

    // None: `shown` is what to display now. A number: the status waits as `pending` that long.
    std::optional<double> offer(const Status& status, double now) {
        if (!shown) {
            shown = status;
            shownAt = now;
            return std::nullopt;
        }
        if (*shown == status) {
            pending.reset();
            return std::nullopt;
        }
        const double elapsed = now - shownAt;
        if (elapsed >= kMinimumDisplay || elapsed < 0) {  // a clock set back shows at once
            shown = status;
            shownAt = now;
            pending.reset();
            return std::nullopt;
        }
        pending = status;
        return kMinimumDisplay - elapsed;
    }

    // The waiting status goes on screen now (nothing happens without one).
    void promote(double now) {
        if (!pending) return;
        shown = std::move(pending);
        shownAt = now;
        pending.reset();
    }
};

}  // namespace kestrune
