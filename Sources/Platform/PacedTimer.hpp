#pragma once

#include "Platform/Platform.hpp"
#include "Platform/RunLoop.hpp"

#include <utility>

namespace kestrune {

// A repeating main-loop timer whose interval follows what its owner needs at the moment: a poll
// that has little to do while idle runs less often then. Asking for the interval it already runs
// at costs nothing; another interval starts it anew. Once stopped it stays stopped. Main thread
// only.
class PacedTimer {
public:
    // A repeating run-loop timer may fire up to this share of its interval early; owners that
    // space their work by the same interval allow for it.
    static constexpr double kEarlyShare = 0.05;

    explicit PacedTimer(RunLoopMode mode = RunLoopMode::common) : mode_(mode) {}
    PacedTimer(const PacedTimer&) = delete;
    PacedTimer& operator=(const PacedTimer&) = delete;
    ~PacedTimer() {
        if (timer_) timer_->cancel();
    }

    template <typename Action>
    void pace(double interval, Action&& action) {
        if (stopped_ || (isRunning() && interval == interval_)) return;
        if (timer_) timer_->cancel();
        interval_ = interval;
        timer_ = Platform::current().mainLoop.scheduleTimer(interval, true, mode_, std::forward<Action>(action));
    }

    void stop() {
        stopped_ = true;
        if (timer_) timer_->cancel();
        timer_.reset();
    }

    bool isRunning() const { return timer_ && timer_->isValid(); }
    // The interval it runs at; 0 before the first pace.
    double interval() const { return interval_; }

private:
    RunLoopMode mode_;
    TimerHandle timer_;
    double interval_ = 0;
    bool stopped_ = false;
};

}  // namespace kestrune
