#pragma once

#include "Platform/Clock.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/RunLoop.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrune {

// Deterministic time for tests and simulations: nothing moves until `advance`.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double uptime = 1000.0, double now = 1'800'000'000.0)
        : uptime_(uptime), now_(now), nowSetAt_(uptime) {}
    double uptime() const override;
    double now() const override;
    // Moves both clocks forward together.
    void advanceBy(double seconds);
    // Sets the wall clock alone (a user changing the date); uptime keeps its course.
    void setNow(double now);

private:
    mutable std::mutex mutex_;
    double uptime_;
    double now_;       // the wall clock when uptime was nowSetAt_
    double nowSetAt_;
};

// A one-thread run loop on a VirtualClock. `advance` fires what falls due, in order of
// due time (ties in scheduling order), moving the clock to each firing.
class VirtualRunLoop final : public RunLoop {
public:
    explicit VirtualRunLoop(VirtualClock& clock);

    void async(std::function<void()> task) override;
    void asyncAfter(double delay, std::function<void()> task) override;
    TimerHandle scheduleTimer(double interval, bool repeats, RunLoopMode mode,
                              std::function<void()> action) override;
    bool isMainThread() const override;
    void setMenuTracking(bool tracking) override;
    bool menuTracking() const override;

    // Runs every next-turn task, including those queued while running, and timers already due.
    void runUntilIdle();
    // Moves time forward by `seconds`, firing everything that falls due on the way.
    void advance(double seconds);
    // Number of timers still scheduled (repeating ones included).
    std::size_t pendingTimerCount() const;

private:
    struct TimerEntry;
    class VirtualTimer;
    bool runOneReadyTask();
    bool fireOneDueTimer(double limit);

    VirtualClock& clock_;
    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::shared_ptr<TimerEntry>> timers_;
    std::uint64_t nextSequence_ = 0;
    bool tracking_ = false;
};

// Background queues whose tasks run only when the test pumps them. A delayed task waits on the
// run loop given to `setRunLoop` and, once due, is queued and pumped with everything pending at
// that moment of virtual time. `sync` runs the queue's pending tasks, then the task, at once.
class VirtualDispatchQueues final : public DispatchQueues {
public:
    std::shared_ptr<DispatchQueue> makeSerial(const std::string& label) override;
    DispatchQueue& global() override;
    // Runs pending background tasks (also those queued meanwhile); answers how many ran.
    std::size_t pump();
    std::size_t pendingCount() const;
    // Where delayed tasks wait; without one they are queued at once.
    void setRunLoop(VirtualRunLoop* loop);

private:
    class Queue;
    struct Task {
        const Queue* queue;
        std::function<void()> run;
    };
    void enqueue(const Queue* queue, std::function<void()> task);
    void enqueueAfter(const Queue* queue, double delay, std::function<void()> task);
    // Runs the tasks of one queue queued so far (and those it queues meanwhile), in order.
    void drain(const Queue* queue);
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
    std::shared_ptr<Queue> global_;
    VirtualRunLoop* loop_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
