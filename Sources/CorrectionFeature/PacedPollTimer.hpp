#pragma once

#include "Platform/Platform.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <utility>

namespace kestrune {

// A correction's poll timer: one repeating main-loop timer (common modes) whose interval follows
// what its owner needs at the moment. Asking for the interval it already runs at costs nothing;
// another interval starts it anew. Once stopped it stays stopped. Main thread only.
class PacedPollTimer {
public:
    PacedPollTimer() = default;
    PacedPollTimer(const PacedPollTimer&) = delete;
    PacedPollTimer& operator=(const PacedPollTimer&) = delete;
    ~PacedPollTimer() {
        if (timer_) timer_->cancel();
    }

    template <typename Poll>
    void pace(double interval, Poll&& poll) {
        if (stopped_ || (timer_ && timer_->isValid() && interval == interval_)) return;
        if (timer_) timer_->cancel();
        interval_ = interval;
        timer_ = Platform::current().mainLoop.scheduleTimer(interval, true, RunLoopMode::common, std::forward<Poll>(poll));
    }

    void stop() {
        stopped_ = true;
        if (timer_) timer_->cancel();
        timer_.reset();
    }

private:
    TimerHandle timer_;
    double interval_ = 0;
    bool stopped_ = false;
};

}  // namespace kestrune
