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
    // The target of the queues that sample Lightroom on a poll: the input focus, the readiness of
    // the Develop controls and the Develop presentation.
    static constexpr const char* kPollSamplesTarget = "Kestrune.PollSamples";

    virtual ~DispatchQueues() = default;
    virtual std::shared_ptr<DispatchQueue> makeSerial(const std::string& label) = 0;
    // A serial queue whose tasks run on the one thread of `target`, shared by every queue made
    // with that target (a queue with a serial target queue on the Mac): each stays serial, and the
    // queues of one target also take turns with each other. For short tasks that several owners
    // queue at the same moment, such as the samples of one poll, which then wake one thread
    // instead of one each. Tasks queued before the queue is released still run. `sync` is never
    // called from a task of a queue of the same target. By default, for queues without threads
    // (the virtual ones of the tests), a plain serial queue.
    virtual std::shared_ptr<DispatchQueue> makeTargetedSerial(const std::string& label, const std::string& target) {
        (void)target;
        return makeSerial(label);
    }
    virtual DispatchQueue& global() = 0;
};

}  // namespace kestrune
