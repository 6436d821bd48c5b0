#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kestrune {

// A queue that runs tasks off the main thread. A serial queue runs one task at a time,
// in order; the global queue may run several at once.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> task) = 0;
    // Queues `task` once `delay` seconds (of uptime) have passed; at once when not positive.
    virtual void asyncAfter(double delay, std::function<void()> task) = 0;
    // Runs `task` on the queue after what is queued before it, and returns once it has run.
    // Never from a task of the same queue.
    virtual void sync(std::function<void()> task) = 0;
    virtual const std::string& label() const = 0;
};

class DispatchQueues {
public:
    virtual ~DispatchQueues() = default;
    virtual std::shared_ptr<DispatchQueue> makeSerial(const std::string& label) = 0;
    virtual DispatchQueue& global() = 0;
};

}  // namespace kestrune
