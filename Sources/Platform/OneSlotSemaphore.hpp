#pragma once

#include <atomic>

namespace kestrune {

// A semaphore of one, taken without waiting: a busy holder makes `tryAcquire` fail.
class OneSlotSemaphore {
public:
    bool tryAcquire() {
        bool expected = false;
        return taken_.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }
    void release() { taken_.store(false, std::memory_order_release); }
    bool isTaken() const { return taken_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> taken_{false};
};

}  // namespace kestrune
