/*
 * Simulates time, a run loop and background queues that move only when a caller asks. The run loop
 * reads the clock to decide which timers are due, and `advance` steps the clock from one due time
 * to the next, running ready work at each stop. Delayed queue tasks wait as run loop timers and
 * enter the shared task list when they fire. Tasks and timer actions run after the mutex is
 * released, so they may schedule, cancel or enqueue on the same objects.
 */
#include "Platform/VirtualTime.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

double VirtualClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

double VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    // Kept as an offset from uptime, so that many small advances add no rounding of their own.
    return now_ + (uptime_ - nowSetAt_);
}

void VirtualClock::advanceBy(double seconds) {
    std::lock_guard lock(mutex_);
    uptime_ += seconds;
}

void VirtualClock::setNow(double now) {
    std::lock_guard lock(mutex_);
    now_ = now;
    // Restarts the offset used by `now`. With uptime 1000, setNow(50) and then an advance of 5
    // give 50 + (1005 - 1000) = 55.
    nowSetAt_ = uptime_;
}

// Shared by the loop's timer list and the handle, so a handle can still answer `isValid` after the
// loop has dropped the entry.
struct VirtualRunLoop::TimerEntry {
    double fireAt = 0;
    double interval = 0;
    bool repeats = false;
    RunLoopMode mode = RunLoopMode::defaultMode;
    std::uint64_t sequence = 0;
    bool valid = true;
    std::function<void()> action;
};

class VirtualRunLoop::VirtualTimer final : public Timer {
public:
    VirtualTimer(VirtualRunLoop& loop, std::shared_ptr<TimerEntry> entry) : loop_(loop), entry_(std::move(entry)) {}
    // Cancelling twice, or after a one-shot timer fired, finds no entry to erase and changes
    // nothing.
    void cancel() override {
        std::lock_guard lock(loop_.mutex_);
        entry_->valid = false;
        auto& timers = loop_.timers_;
        timers.erase(std::remove(timers.begin(), timers.end(), entry_), timers.end());
    }
    bool isValid() const override {
        std::lock_guard lock(loop_.mutex_);
        return entry_->valid;
    }

private:
    // A plain reference, so the loop must outlive the calls made through the handle.
    VirtualRunLoop& loop_;
    std::shared_ptr<TimerEntry> entry_;
};

VirtualRunLoop::VirtualRunLoop(VirtualClock& clock) : clock_(clock), mainThread_(std::this_thread::get_id()) {}

void VirtualRunLoop::async(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void VirtualRunLoop::asyncAfter(double delay, std::function<void()> task) {
    if (delay <= 0) {
        async(std::move(task));
        return;
    }
    // The handle is dropped here; `timers_` keeps the entry alive until it fires. The common mode
    // lets it fire during menu tracking too.
    scheduleTimer(delay, false, RunLoopMode::common, std::move(task));
}

TimerHandle VirtualRunLoop::scheduleTimer(double interval, bool repeats, RunLoopMode mode,
                                          std::function<void()> action) {
    auto entry = std::make_shared<TimerEntry>();
    // The catch-up in `fireOneDueTimer` divides by the interval and must move forward, so a
    // repeating timer never gets an interval of zero.
    entry->interval = std::max(interval, repeats ? 1e-4 : 0.0);
    entry->fireAt = clock_.uptime() + std::max(interval, 0.0);
    entry->repeats = repeats;
    entry->mode = mode;
    entry->action = std::move(action);
    {
        std::lock_guard lock(mutex_);
        entry->sequence = nextSequence_++;
        timers_.push_back(entry);
    }
    return std::make_shared<VirtualTimer>(*this, entry);
}

bool VirtualRunLoop::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

void VirtualRunLoop::setMenuTracking(bool tracking) {
    std::lock_guard lock(mutex_);
    tracking_ = tracking;
}

bool VirtualRunLoop::menuTracking() const {
    std::lock_guard lock(mutex_);
    return tracking_;
}

bool VirtualRunLoop::runOneReadyTask() {
    std::function<void()> task;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
    return true;
}

// Fires the valid timer with the earliest due time not after `limit`, the lowest sequence number
// breaking ties. During menu tracking, default-mode timers are passed over but stay in the list.
bool VirtualRunLoop::fireOneDueTimer(double limit) {
    std::shared_ptr<TimerEntry> due;
    {
        std::lock_guard lock(mutex_);
        for (auto& entry : timers_) {
            if (!entry->valid || entry->fireAt > limit) continue;
            if (tracking_ && entry->mode == RunLoopMode::defaultMode) continue;
            if (!due || entry->fireAt < due->fireAt ||
                (entry->fireAt == due->fireAt && entry->sequence < due->sequence)) {
                due = entry;
            }
        }
        if (!due) return false;
        if (due->repeats) {
            // A late timer fires once and then keeps its cadence, as a platform timer does.
            double next = due->fireAt + due->interval;
            double current = std::max(clock_.uptime(), due->fireAt);
            // Skips the missed firings and lands strictly after the current time. Due at 10 with
            // interval 2 and the clock at 15: next is 12, two steps are added, and it fires again
            // at 16.
            if (next <= current) next += std::ceil((current - next) / due->interval + 1e-9) * due->interval;
            if (next <= current) next += due->interval;
            // Rescheduled before the action runs, so an action that cancels its own timer takes
            // the new firing away too.
            due->fireAt = next;
            due->sequence = nextSequence_++;
        } else {
            due->valid = false;
            timers_.erase(std::remove(timers_.begin(), timers_.end(), due), timers_.end());
        }
    }
    due->action();
    return true;
}

void VirtualRunLoop::runUntilIdle() {
    // Read once as the limit: a repeating timer is rescheduled beyond it and cannot keep this loop
    // turning. Tasks go before timers, and are tried again after each firing.
    double now = clock_.uptime();
    while (runOneReadyTask() || fireOneDueTimer(now)) {
    }
}

void VirtualRunLoop::advance(double seconds) {
    double target = clock_.uptime() + std::max(seconds, 0.0);
    runUntilIdle();
    for (;;) {
        std::shared_ptr<TimerEntry> next;
        {
            std::lock_guard lock(mutex_);
            for (auto& entry : timers_) {
                if (!entry->valid || entry->fireAt > target) continue;
                if (tracking_ && entry->mode == RunLoopMode::defaultMode) continue;
                if (!next || entry->fireAt < next->fireAt) next = entry;
            }
        }
        if (!next) break;
        // Not positive when an action has already moved the clock past this due time; the clock is
        // then left where it is.
        double gap = next->fireAt - clock_.uptime();
        if (gap > 0) clock_.advanceBy(gap);
        runUntilIdle();
    }
    double rest = target - clock_.uptime();
    if (rest > 0) clock_.advanceBy(rest);
    runUntilIdle();
}

std::size_t VirtualRunLoop::pendingTimerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

// Holds no tasks itself: it tags them with its own address in the owner's one list, which keeps
// the order across all queues.
class VirtualDispatchQueues::Queue final : public DispatchQueue {
public:
    Queue(VirtualDispatchQueues& owner, std::string label) : owner_(owner), label_(std::move(label)) {}
    void async(std::function<void()> task) override { owner_.enqueue(this, std::move(task)); }
    void asyncAfter(double delay, std::function<void()> task) override {
        owner_.enqueueAfter(this, delay, std::move(task));
    }
    // Runs what this queue holds, then the task, on the calling thread: on virtual queues
    // nothing runs by itself.
    void sync(std::function<void()> task) override {
        owner_.drain(this);
        task();
    }
    const std::string& label() const override { return label_; }

private:
    VirtualDispatchQueues& owner_;
    std::string label_;
};

std::shared_ptr<DispatchQueue> VirtualDispatchQueues::makeSerial(const std::string& label) {
    return std::make_shared<Queue>(*this, label);
}

DispatchQueue& VirtualDispatchQueues::global() {
    std::lock_guard lock(mutex_);
    if (!global_) global_ = std::make_shared<Queue>(*this, "global");
    return *global_;
}

void VirtualDispatchQueues::setRunLoop(VirtualRunLoop* loop) {
    std::lock_guard lock(mutex_);
    loop_ = loop;
}

void VirtualDispatchQueues::enqueue(const Queue* queue, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(Task{queue, std::move(task)});
}

void VirtualDispatchQueues::enqueueAfter(const Queue* queue, double delay, std::function<void()> task) {
    VirtualRunLoop* loop = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Copied out so that the run loop is called without this mutex held.
        loop = loop_;
    }
    // Written as a negation so that a NaN delay also counts as no delay.
    if (!loop || !(delay > 0)) {
        enqueue(queue, std::move(task));
        return;
    }
    // Expires together with this object, so a timer firing after its destruction returns before
    // using `this`.
    std::weak_ptr<bool> alive = alive_;
    loop->asyncAfter(delay, [this, alive, queue, task = std::move(task)]() mutable {
        if (alive.expired()) return;
        enqueue(queue, std::move(task));
        pump();  // the task runs at its moment of virtual time, after what was queued before it
    });
}

void VirtualDispatchQueues::drain(const Queue* queue) {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            // Searches from the front each time, since the task just run may have changed the
            // list. Tasks of other queues keep their places.
            auto found = std::find_if(tasks_.begin(), tasks_.end(), [queue](const Task& t) { return t.queue == queue; });
            if (found == tasks_.end()) return;
            task = std::move(found->run);
            tasks_.erase(found);
        }
        task();
    }
}

// Takes tasks strictly in the order queued, whichever queue they belong to. Tasks that a `sync`
// runs meanwhile are not in the count.
std::size_t VirtualDispatchQueues::pump() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return ran;
            task = std::move(tasks_.front().run);
            tasks_.pop_front();
        }
        task();
        ++ran;
    }
}

std::size_t VirtualDispatchQueues::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace kestrune
