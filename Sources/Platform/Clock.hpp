#pragma once

namespace kestrune {

// The two clocks of the system: monotonic uptime for caches and deadlines,
// wall-clock Unix seconds for times that other programs write.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double uptime() const = 0;
    virtual double now() const = 0;
};

class SystemClock final : public Clock {
public:
    double uptime() const override;
    double now() const override;
};

// Whether a wait of `interval` seconds that began at `since` (wall-clock seconds) is over at
// `now`: at `interval` or, with `strictly`, only beyond it. A wall clock set back meanwhile (a
// negative or undefined interval) ends the wait rather than stretching it until the clock passes
// its old time again.
inline bool wallClockWaitOver(double now, double since, double interval, bool strictly = false) {
    const double waited = now - since;
    if (!(waited >= 0)) return true;
    return strictly ? waited > interval : waited >= interval;
}

}  // namespace kestrune
