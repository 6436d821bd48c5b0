#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrune {

// Default-mode timers pause while a menu tracks; common-mode timers keep firing.
enum class RunLoopMode { defaultMode, common };

class RunLoop;

// A scheduled timer. Dropping the handle does not cancel it; `cancel` does.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isValid() const = 0;
    // How much later than due the system may fire it (to save energy); kept with the timer, and
    // honoured only where the platform's timers can.
    void setTolerance(double seconds) { tolerance_ = seconds; }
    double tolerance() const { return tolerance_; }

private:
    double tolerance_ = 0;
};
using TimerHandle = std::shared_ptr<Timer>;

// The main run loop: next-turn tasks, one-shot and repeating timers.
// Every call but `async` and `isMainThread` is made on the main thread.
class RunLoop {
public:
    virtual ~RunLoop() = default;

    // Runs `task` on the main thread after the current turn. Safe from any thread.
    virtual void async(std::function<void()> task) = 0;
    // Runs `task` on the main thread once `delay` seconds have passed. Safe from any thread.
    virtual void asyncAfter(double delay, std::function<void()> task) = 0;

    virtual TimerHandle scheduleTimer(double interval, bool repeats, RunLoopMode mode,
                                      std::function<void()> action) = 0;

    virtual bool isMainThread() const = 0;

    // A tracking menu pauses default-mode timers until it ends.
    virtual void setMenuTracking(bool tracking) = 0;
    virtual bool menuTracking() const = 0;
};

}  // namespace kestrune
