#pragma once

#include "Platform/DispatchQueue.hpp"
#include "Platform/OneSlotSemaphore.hpp"

#include <functional>
#include <limits>
#include <memory>

namespace kestrune {

// May keys act in Lightroom now? A sample says `blocked` when Lightroom's focused element lies in
// a text field, text area, combo box, search field, sheet, menu, menu item or dialog, `allowed`
// when its chain of parents reaches an ordinary window first, and `unknown` when that cannot be
// told within 0.035 s of Accessibility reads.
//
// The reads run on the probe's own serial queue; at most one request is in flight, and a request
// less than 0.07 s after the last accepted one, or while one is in flight, is dropped without an
// answer. Answers arrive on the main queue through `didSample`, never after the probe is gone.
class QuorInputFocus : public std::enable_shared_from_this<QuorInputFocus> {
public:
    enum class State { allowed, blocked, unknown };
    struct Sample {
        State state = State::unknown;
        int pid = 0;
        double time = 0;  // system uptime at which the request was accepted
        bool operator==(const Sample&) const = default;
    };

    static constexpr double kRequestSpacing = 0.07;
    static constexpr double kBudget = 0.035;
    static constexpr float kMessagingTimeout = 0.006f;
    static constexpr int kChainLimit = 12;

    static std::shared_ptr<QuorInputFocus> make();
    QuorInputFocus();

    // Main thread.
    void request(int pid);
    std::function<void(const Sample&)> didSample;

    static const char* toString(State state);
    // One focus read of `pid`, bounded by `deadline` (system uptime). Any thread.
    static State read(int pid, double deadline);

private:
    std::shared_ptr<DispatchQueue> queue_;
    OneSlotSemaphore slot_;
    double lastRequest_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kestrune
