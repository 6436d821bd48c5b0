/*
 * Turns Qt's event loop into a run loop with timers, and provides background queues built on plain
 * threads. On the loop, a Qt timeout leads either straight to the timer's action or, for a
 * default-mode timer during menu tracking, into a list that is drained when tracking ends. On the
 * queues, callers put tasks into a state shared under a mutex, and worker threads take them out in
 * order and run them unlocked. A targeted queue has no thread and forwards to the worker of its
 * target.
 */
#include "Platform/QtRunLoop.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace kestrune {

// While scheduled, the object owns itself through `self_`, a cycle that release() breaks. The
// loop's lists hold weak pointers, so they never prolong a timer's life. start() is separate from
// the constructor because shared_from_this() works only once a shared_ptr owns the object.
class QtRunLoop::QtTimer final : public Timer, public std::enable_shared_from_this<QtTimer> {
public:
    QtTimer(QtRunLoop& loop, bool repeats, RunLoopMode mode, std::function<void()> action)
        : loop_(loop), repeats_(repeats), mode_(mode), action_(std::move(action)) {}

    void start(double interval) {
        timer_ = std::make_unique<QTimer>();
        // A repeating timer may fire a few per cent early or late, which lets Qt wake the process
        // once for all the polls that fall due together; a one-shot timer is a deadline and never
        // fires before its time.
        timer_->setTimerType(repeats_ ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer_->setSingleShot(!repeats_);
        // Seconds become whole milliseconds, and negative intervals become zero: 0.2504 gives 250,
        // -1 gives 0.
        timer_->setInterval(static_cast<int>(std::max(0.0, std::round(interval * 1000.0))));
        // A shared pointer captured here would be held by the connection of the QTimer this object
        // owns, and release() only stops that QTimer, so the object would never be freed.
        std::weak_ptr<QtTimer> weak = shared_from_this();
        QObject::connect(timer_.get(), &QTimer::timeout, [weak] {
            if (auto self = weak.lock()) self->fire();
        });
        timer_->start();
        self_ = shared_from_this();  // a scheduled timer lives until it is cancelled or done
    }

    void fire() {
        if (!valid_) return;
        // A deferred one-shot timer stays valid and keeps its `self_`, so the weak pointer can
        // still be locked when tracking ends.
        if (mode_ == RunLoopMode::defaultMode && loop_.tracking_) {
            loop_.deferred_.push_back(weak_from_this());
            return;
        }
        runAction();
    }

    void runAction() {
        if (!valid_) return;
        // The action may cancel this very timer, which drops `self_`; the local reference keeps
        // the object and the running function alive until the end.
        auto keep = shared_from_this();
        // Cleared before the action, so that a one-shot timer already reads as invalid inside it
        // and cannot run a second time if the action leads back here.
        if (!repeats_) valid_ = false;
        action_();
        if (!repeats_) release();
    }

    void cancel() override {
        valid_ = false;
        release();
    }
    bool isValid() const override { return valid_; }

private:
    void release() {
        if (timer_) timer_->stop();
        // This may drop the last reference and destroy the object, so no member may be touched
        // afterwards.
        self_.reset();
    }
    QtRunLoop& loop_;
    bool repeats_;
    RunLoopMode mode_;
    std::function<void()> action_;
    std::unique_ptr<QTimer> timer_;
    std::shared_ptr<QtTimer> self_;
    bool valid_ = true;
};

QtRunLoop::QtRunLoop() : mainThread_(std::this_thread::get_id()), context_(std::make_unique<QObject>()) {}

// Cancelling breaks each pending timer's hold on itself; otherwise it would outlive the loop it
// refers to.
QtRunLoop::~QtRunLoop() {
    for (auto& weak : scheduled_) {
        if (auto timer = weak.lock()) timer->cancel();
    }
}

void QtRunLoop::async(std::function<void()> task) {
    // The call is queued to the thread `context_` belongs to, the one that constructed the loop.
    // Calls still queued when `context_` is destroyed are dropped.
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void QtRunLoop::asyncAfter(double delay, std::function<void()> task) {
    if (isMainThread()) {
        scheduleTimer(delay, false, RunLoopMode::common, std::move(task));
        return;
    }
    // A QTimer needs the event loop of the thread it is started on, so other threads hop to the
    // main one first; the delay counts from the moment that hop is carried out.
    async([this, delay, task = std::move(task)]() mutable {
        scheduleTimer(delay, false, RunLoopMode::common, std::move(task));
    });
}

TimerHandle QtRunLoop::scheduleTimer(double interval, bool repeats, RunLoopMode mode, std::function<void()> action) {
    auto timer = std::make_shared<QtTimer>(*this, repeats, mode, std::move(action));
    timer->start(interval);
    // The threshold follows the number of live timers, which keeps sweeps rare: 40 survivors put
    // the next one at 80 entries, while 10 leave it at 64.
    if (scheduled_.size() >= pruneAt_) {
        std::erase_if(scheduled_, [](const std::weak_ptr<QtTimer>& weak) { return weak.expired(); });
        pruneAt_ = std::max<std::size_t>(64, 2 * scheduled_.size());
    }
    scheduled_.push_back(timer);
    return timer;
}

bool QtRunLoop::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

void QtRunLoop::setMenuTracking(bool tracking) {
    tracking_ = tracking;
    if (tracking) return;
    // Actions may start tracking again and defer more timers, so the list is moved aside before it
    // is walked. Calling runAction() rather than fire() keeps these timers from being deferred
    // once more.
    auto deferred = std::move(deferred_);
    deferred_.clear();
    for (auto& weak : deferred) {
        if (auto timer = weak.lock()) timer->runAction();
    }
}

bool QtRunLoop::menuTracking() const { return tracking_; }

// One thread makes the queue serial; several run tasks side by side. On destruction, tasks already
// queued still run, while delayed ones not yet due when the queue runs empty are dropped.
class ThreadDispatchQueues::Worker final : public DispatchQueue {
public:
    Worker(std::string label, unsigned threads) : label_(std::move(label)), state_(std::make_shared<State>()) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([state = state_] { run(*state); });
    }
    ~Worker() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
        }
        state_->ready.notify_all();
        for (auto& thread : threads_) {
            // A queue released by its own last task cannot wait for itself; its thread keeps
            // the shared state alive and ends once the task returns.
            if (thread.get_id() == std::this_thread::get_id()) {
                thread.detach();
            } else {
                thread.join();
            }
        }
    }
    void async(std::function<void()> task) override {
        {
            std::lock_guard lock(state_->mutex);
            state_->tasks.push_back(std::move(task));
        }
        state_->ready.notify_one();
    }
    void asyncAfter(double delay, std::function<void()> task) override {
        // Written as a negation so that NaN, too, takes the undelayed path.
        if (!(delay > 0)) {
            async(std::move(task));
            return;
        }
        auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
        {
            std::lock_guard lock(state_->mutex);
            state_->delayed.emplace(due, std::move(task));
        }
        // Threads may be sleeping without a deadline or until a later one, so they are woken to
        // work out their wait again.
        state_->ready.notify_all();
    }
    void sync(std::function<void()> task) override {
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        bool done = false;
        // The task refers to locals of this call, which stay alive because the call waits for
        // `done`. Notifying under the lock keeps the waiter from returning and destroying the
        // condition variable too early. Never call this from a one-thread queue's own task: it
        // would block the thread that has to run the new one.
        async([&] {
            task();
            std::lock_guard lock(doneMutex);
            done = true;
            doneSignal.notify_all();
        });
        std::unique_lock lock(doneMutex);
        doneSignal.wait(lock, [&] { return done; });
    }
    const std::string& label() const override { return label_; }

private:
    using Clock = std::chrono::steady_clock;
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::function<void()>> tasks;
        std::multimap<Clock::time_point, std::function<void()>> delayed;
        bool stopping = false;
    };
    static void run(State& state) {
        for (;;) {
            // Declared outside the locked block so that its captures are destroyed with the mutex
            // free: they may hold the last reference to the queue, whose destructor locks the same
            // mutex.
            std::function<void()> task;
            {
                std::unique_lock lock(state.mutex);
                for (;;) {
                    // Delayed tasks that fell due join the queue in the order of their due times.
                    const auto now = Clock::now();
                    while (!state.delayed.empty() && state.delayed.begin()->first <= now) {
                        state.tasks.push_back(std::move(state.delayed.begin()->second));
                        state.delayed.erase(state.delayed.begin());
                    }
                    if (!state.tasks.empty() || state.stopping) break;
                    if (state.delayed.empty()) {
                        state.ready.wait(lock);
                    } else {
                        state.ready.wait_until(lock, state.delayed.begin()->first);
                    }
                }
                // An empty queue here means `stopping` is set, so a stop takes effect only after
                // the queued tasks have run.
                if (state.tasks.empty()) return;
                task = std::move(state.tasks.front());
                state.tasks.pop_front();
            }
            task();
        }
    }
    std::string label_;
    std::shared_ptr<State> state_;
    std::vector<std::thread> threads_;
};

// A serial queue of its own name whose tasks go to the worker of its target.
class ThreadDispatchQueues::Targeted final : public DispatchQueue {
public:
    Targeted(std::string label, std::shared_ptr<Worker> target) : label_(std::move(label)), target_(std::move(target)) {}
    void async(std::function<void()> task) override { target_->async(std::move(task)); }
    void asyncAfter(double delay, std::function<void()> task) override { target_->asyncAfter(delay, std::move(task)); }
    void sync(std::function<void()> task) override { target_->sync(std::move(task)); }
    const std::string& label() const override { return label_; }

private:
    std::string label_;
    std::shared_ptr<Worker> target_;
};

// Zero threads are raised to one, since a worker without threads would accept tasks and never run
// them.
ThreadDispatchQueues::ThreadDispatchQueues(unsigned globalThreads)
    : global_(std::make_shared<Worker>("global", std::max(1u, globalThreads))) {}

ThreadDispatchQueues::~ThreadDispatchQueues() = default;

std::shared_ptr<DispatchQueue> ThreadDispatchQueues::makeSerial(const std::string& label) {
    return std::make_shared<Worker>(label, 1);
}

std::shared_ptr<DispatchQueue> ThreadDispatchQueues::makeTargetedSerial(const std::string& label, const std::string& target) {
    // The lock makes lookup and creation one step, so concurrent callers with the same target get
    // the same worker. Queues "a" and "b" on one target therefore share a thread, and their tasks
    // never overlap.
    std::lock_guard lock(targetsMutex_);
    auto& worker = targets_[target];
    if (!worker) worker = std::make_shared<Worker>(target, 1);
    return std::make_shared<Targeted>(label, worker);
}

DispatchQueue& ThreadDispatchQueues::global() { return *global_; }

}  // namespace kestrune
