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

}  // namespace kestrune
