#pragma once

#include "Platform/Clock.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/RunLoop.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace kestrune {

// The application's main run loop: Qt's event loop on the thread that created it.
class QtRunLoop final : public RunLoop {
public:
    QtRunLoop();
    ~QtRunLoop() override;

    void async(std::function<void()> task) override;
    void asyncAfter(double delay, std::function<void()> task) override;
    TimerHandle scheduleTimer(double interval, bool repeats, RunLoopMode mode, std::function<void()> action) override;
    bool isMainThread() const override;
    void setMenuTracking(bool tracking) override;
    bool menuTracking() const override;

private:
    class QtTimer;
    std::thread::id mainThread_;
    std::unique_ptr<QObject> context_;
    bool tracking_ = false;
    // Default-mode firings held back while a menu tracks; they run when tracking ends.
    std::vector<std::weak_ptr<QtTimer>> deferred_;
    // Every timer scheduled on this loop (expired entries are pruned as it grows): a timer keeps
    // itself alive until it is cancelled or done, so the loop ends those still pending when it
    // ends itself.
    std::vector<std::weak_ptr<QtTimer>> scheduled_;
    std::size_t pruneAt_ = 64;
};

// Worker threads: one per serial queue and one per target of targeted serial queues, a small pool
// for the global queue.
class ThreadDispatchQueues final : public DispatchQueues {
public:
    explicit ThreadDispatchQueues(unsigned globalThreads = 4);
    ~ThreadDispatchQueues() override;
    std::shared_ptr<DispatchQueue> makeSerial(const std::string& label) override;
    std::shared_ptr<DispatchQueue> makeTargetedSerial(const std::string& label, const std::string& target) override;
    DispatchQueue& global() override;

private:
    class Worker;
    class Targeted;
    std::shared_ptr<Worker> global_;
    std::mutex targetsMutex_;
    std::map<std::string, std::shared_ptr<Worker>> targets_;
};

}  // namespace kestrune
