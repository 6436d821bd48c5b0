/*
 * Tests run loops and dispatch queues in two families: virtual ones, where time and background
 * work move only when the test says so, and real ones on Qt's event loop and on threads. The
 * virtual tests queue work, call advance, runUntilIdle or pump, and then compare the exact order
 * and time of what ran. The Qt tests process events until a condition holds, within a fixed number
 * of turns. The thread tests use sync or the release of a queue as the point after which results
 * may be read, and atomic counters to notice tasks that overlap.
 */
#include "Platform/QtRunLoop.hpp"
#include "Platform/VirtualTime.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

// The clock starts at 100 rather than 0, so code that confuses a delay with an absolute time gives
// a wrong result. The loop is built on the clock, so the clock has to be declared before it.
class VirtualRunLoopTest : public ::testing::Test {
protected:
    VirtualClock clock{100.0};
    VirtualRunLoop loop{clock};
    std::vector<std::string> fired;
    auto record(std::string name) {
        // The time is read when the action fires, not when it is recorded. to_string rounds to six
        // decimals, which hides errors such as 0.0999999999, and the first four characters then
        // give "0.10". This suits times below ten seconds.
        return [this, name] { fired.push_back(name + "@" + std::to_string(clock.uptime() - 100.0).substr(0, 4)); };
    }
};

TEST_F(VirtualRunLoopTest, TimersFireInDueOrderWithTheClockAtTheirTime) {
    loop.scheduleTimer(0.3, false, RunLoopMode::common, record("c"));
    loop.scheduleTimer(0.1, false, RunLoopMode::common, record("a"));
    loop.scheduleTimer(0.25, true, RunLoopMode::common, record("r"));
    loop.asyncAfter(0.2, record("b"));
    loop.async(record("now"));
    // The repeating timer fires at 0.25 and 0.50; its next turn at 0.75 lies past the end. The
    // clock still runs on to 0.60, not just to the last timer.
    loop.advance(0.6);
    EXPECT_EQ(fired, (std::vector<std::string>{"now@0.00", "a@0.10", "b@0.20", "r@0.25", "c@0.30", "r@0.50"}));
    EXPECT_DOUBLE_EQ(clock.uptime(), 100.6);
}

TEST_F(VirtualRunLoopTest, CancelledTimersNeverFireAgain) {
    auto repeating = loop.scheduleTimer(0.1, true, RunLoopMode::common, record("r"));
    loop.advance(0.25);
    repeating->cancel();
    loop.advance(1.0);
    // The turns at 0.1 and 0.2 came before the cancel; the ten that would fit in the next second
    // must not come.
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_FALSE(repeating->isValid());
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(VirtualRunLoopTest, TrackingMenuPausesDefaultModeTimersOnly) {
    loop.scheduleTimer(0.25, true, RunLoopMode::defaultMode, record("default"));
    loop.scheduleTimer(0.25, true, RunLoopMode::common, record("common"));
    loop.setMenuTracking(true);
    loop.advance(0.6);
    EXPECT_EQ(fired, (std::vector<std::string>{"common@0.25", "common@0.50"}));
    fired.clear();
    loop.setMenuTracking(false);
    // This does not move the clock, so the overdue timer reports 0.60 and not one of the times it
    // missed.
    loop.runUntilIdle();
    // The overdue default-mode timer fires once, then keeps its cadence.
    EXPECT_EQ(fired, (std::vector<std::string>{"default@0.60"}));
    fired.clear();
    loop.advance(0.2);
    // The default timer missed 0.25 and 0.50 but keeps to its original grid: after the late firing
    // at 0.60 it is due at 0.75, not at 0.85. At the same due time the common timer goes first
    // here, although it was scheduled second.
    EXPECT_EQ(fired, (std::vector<std::string>{"common@0.75", "default@0.75"}));
}

TEST_F(VirtualRunLoopTest, TasksQueuedByTasksRunInTheSameTurnOfIdle) {
    loop.async([&] {
        fired.push_back("first");
        loop.async([&] { fired.push_back("second"); });
    });
    loop.runUntilIdle();
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
}

TEST(VirtualDispatchQueuesTest, BackgroundWorkRunsOnlyWhenPumped) {
    VirtualDispatchQueues queues;
    auto serial = queues.makeSerial("reader");
    std::vector<int> order;
    serial->async([&] {
        order.push_back(1);
        // Queued while the first task runs, so it lands behind the second task, and the same pump
        // still runs and counts it: three in all.
        queues.global().async([&] { order.push_back(3); });
    });
    serial->async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(queues.pump(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(VirtualDispatchQueuesTest, DelayedTasksRunAtTheirTimeAndSyncRunsItsQueuesTasksFirst) {
    VirtualClock clock{100.0};
    VirtualRunLoop loop{clock};
    VirtualDispatchQueues queues;
    // Delayed tasks take their time from this loop, which is why advancing it is enough to run
    // them below.
    queues.setRunLoop(&loop);
    auto serial = queues.makeSerial("writer");
    auto other = queues.makeSerial("other");
    std::vector<std::string> order;
    serial->asyncAfter(0.05, [&] { order.push_back("late@" + std::to_string(clock.uptime() - 100.0).substr(0, 4)); });
    // A delay of zero joins the queue at once and keeps its place before "queued".
    serial->asyncAfter(0, [&] { order.push_back("at once"); });
    other->async([&] { order.push_back("other"); });
    serial->async([&] { order.push_back("queued"); });
    serial->sync([&] { order.push_back("sync"); });
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "queued", "sync"})) << "only the queue's own tasks ran first";
    loop.advance(0.04);
    // Nothing is due at 0.04, so the task on the other queue has not run either.
    EXPECT_EQ(order.size(), 3u);
    loop.advance(0.02);
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "queued", "sync", "other", "late@0.05"}))
        << "a due task runs with what was queued before it";
    EXPECT_EQ(queues.pendingCount(), 0u);
}

// The real loop: bounded event processing, never a wait on the clock.
void processUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!done()) std::this_thread::yield();
    }
}

TEST(QtRunLoopTest, TasksFromAnyThreadRunOnTheMainThreadInOrder) {
    QtRunLoop loop;
    std::vector<int> order;
    std::atomic<bool> wrongThread{false};
    loop.async([&] { order.push_back(1); });
    std::thread worker([&] {
        loop.async([&] {
            wrongThread = wrongThread || !loop.isMainThread();
            order.push_back(2);
        });
    });
    // The join makes sure the second task is queued before any event is processed. Both tasks then
    // run on this thread, so the plain vector needs no lock.
    worker.join();
    processUntil([&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(wrongThread);
}

TEST(QtRunLoopTest, DefaultModeTimerWaitsForTheMenuToEnd) {
    QtRunLoop loop;
    int defaultFired = 0;
    int commonFired = 0;
    loop.setMenuTracking(true);
    loop.scheduleTimer(0, false, RunLoopMode::defaultMode, [&] { ++defaultFired; });
    loop.scheduleTimer(0, false, RunLoopMode::common, [&] { ++commonFired; });
    processUntil([&] { return commonFired == 1; });
    // The common timer has already fired, so the loop had its chance; these further turns show
    // that the default timer is being held back and is not merely late.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(commonFired, 1);
    EXPECT_EQ(defaultFired, 0);
    loop.setMenuTracking(false);
    // No events are processed in between: ending the menu fires the held timer within the call
    // itself.
    EXPECT_EQ(defaultFired, 1);
}

// A timer keeps itself alive while it is pending; the loop's end ends it, and with it what its
// action holds (a delayed save still pending when the application quits, say).
TEST(QtRunLoopTest, TimersStillPendingEndWithTheLoop) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    bool fired = false;
    {
        QtRunLoop loop;
        loop.asyncAfter(3600, [held, &fired] { fired = true; });
        auto repeating = loop.scheduleTimer(3600, true, RunLoopMode::common, [held] {});
        // With the local reference gone, the timers' actions alone keep the integer alive, which
        // lets the weak pointer show when they are released.
        held.reset();
        EXPECT_FALSE(watch.expired()) << "the pending timers hold their actions";
    }
    EXPECT_TRUE(watch.expired()) << "the loop's end released its pending timers";
    EXPECT_FALSE(fired);
}

TEST(ThreadDispatchQueuesTest, SerialQueueRunsTasksOneAtATimeInOrder) {
    ThreadDispatchQueues queues(2);
    auto serial = queues.makeSerial("serial");
    std::vector<int> order;
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i) {
        serial->async([&, i] {
            // fetch_add returns the count before the addition, so anything but zero means another
            // task is still inside. The vector has no lock and relies on the same rule.
            if (inFlight.fetch_add(1) != 0) overlapped = true;
            order.push_back(i);
            inFlight.fetch_sub(1);
            done.fetch_add(1);
        });
    }
    serial.reset();  // releasing the queue drains what it holds
    EXPECT_EQ(done.load(), 100);
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(ThreadDispatchQueuesTest, SyncWaitsForEarlierTasksAndDelayedTasksWaitTheirTurn) {
    ThreadDispatchQueues queues(1);
    auto serial = queues.makeSerial("serial");
    std::atomic<bool> delayedRan{false};
    std::vector<int> order;
    // An hour's delay would hang the test if sync or the release of the queue waited for it.
    serial->asyncAfter(3600, [&] { delayedRan = true; });
    for (int i = 0; i < 50; ++i) serial->async([&order, i] { order.push_back(i); });
    serial->asyncAfter(0, [&order] { order.push_back(50); });
    // sync returns after its own task has run behind the 51 before it, so the vector is complete
    // and can be read without a lock.
    serial->sync([&order] { order.push_back(51); });
    ASSERT_EQ(order.size(), 52u);
    for (int i = 0; i < 52; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    serial.reset();  // a task not yet due is dropped with its queue
    EXPECT_FALSE(delayedRan.load());
}

TEST(ThreadDispatchQueuesTest, QueuesOfOneTargetShareItsThreadAndTakeTurns) {
    ThreadDispatchQueues queues(2);
    auto first = queues.makeTargetedSerial("first", "samples");
    auto second = queues.makeTargetedSerial("second", "samples");
    auto elsewhere = queues.makeTargetedSerial("elsewhere", "other");
    EXPECT_EQ(first->label(), "first");
    EXPECT_EQ(second->label(), "second");

    std::mutex mutex;
    std::set<std::thread::id> sharedThreads;
    std::vector<std::string> order;
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    auto task = [&](std::string name) {
        // The name is captured by value because the parameter is gone by the time the task runs;
        // the counters and containers are shared by reference.
        return [&, name] {
            if (inFlight.fetch_add(1) != 0) overlapped = true;
            // The short sleep widens the window in which two tasks could meet.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            {
                // The lock keeps the containers whole even if tasks do overlap, so a broken rule
                // shows as a failed check and not as a data race.
                std::lock_guard lock(mutex);
                sharedThreads.insert(std::this_thread::get_id());
                order.push_back(name);
            }
            inFlight.fetch_sub(1);
        };
    };
    for (int i = 0; i < 20; ++i) {
        first->async(task("first " + std::to_string(i)));
        second->async(task("second " + std::to_string(i)));
    }
    std::thread::id otherThread;
    elsewhere->sync([&] { otherThread = std::this_thread::get_id(); });
    // Released queues keep what they queued: the target runs it.
    first.reset();
    // An empty task behind all forty on the shared thread: once it returns, the tasks of both
    // queues are done, including those of the queue already released.
    second->sync([] {});
    EXPECT_FALSE(overlapped) << "two queues of one target ran at once";
    ASSERT_EQ(order.size(), 40u);
    EXPECT_EQ(sharedThreads.size(), 1u);
    EXPECT_EQ(sharedThreads.count(otherThread), 0u) << "another target has a thread of its own";
    for (int i = 0; i < 20; ++i) {
        // Each queue in its own order, the two in the order they were given.
        EXPECT_EQ(order[static_cast<std::size_t>(2 * i)], "first " + std::to_string(i));
        EXPECT_EQ(order[static_cast<std::size_t>(2 * i + 1)], "second " + std::to_string(i));
    }
}

}  // namespace
}  // namespace kestrune
