/*
 * Samples whether the keyboard focus of a process lies somewhere that takes typing. `request` runs
 * on the main thread, passes the Accessibility reads to a serial queue and posts the sample back
 * to the main loop. `read` does the work by climbing from the focused element through its parents
 * until a role or subrole decides. One slot, taken in `request` and released at the end of the
 * queued job, keeps requests from piling up.
 */
#include "CorrectionFeature/QuorInputFocus.hpp"

#include "Platform/Platform.hpp"

#include <array>
#include <string_view>

namespace kestrune {
namespace {

// An attribute read that gives nothing once the deadline is reached, or on any error.
AXValue attribute(const AXElementRef& element, const char* name, double deadline) {
    // The clock is checked before each message, so once the deadline is reached the rest of a
    // climb ends without further messages.
    if (!element || Platform::current().clock.uptime() >= deadline) return AXValue();
    element->setMessagingTimeout(QuorInputFocus::kMessagingTimeout);
    AXValue value;
    if (element->copyAttributeValue(name, value) != kAXErrorSuccess) return AXValue();
    return value;
}

bool blockingRole(std::string_view role) {
    constexpr std::array<std::string_view, 7> roles = {"AXTextField", "AXTextArea", "AXComboBox", "AXSearchField",
                                                       "AXSheet",     "AXMenu",     "AXMenuItem"};
    for (auto candidate : roles) {
        if (role == candidate) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<QuorInputFocus> QuorInputFocus::make() { return std::make_shared<QuorInputFocus>(); }

QuorInputFocus::QuorInputFocus() : queue_(Platform::current().queues.makeTargetedSerial("Quorvale.InputFocus", DispatchQueues::kPollSamplesTarget)) {}

const char* QuorInputFocus::toString(State state) {
    switch (state) {
        case State::allowed:
            return "allowed";
        case State::blocked:
            return "blocked";
        case State::unknown:
            break;
    }
    return "unknown";
}

void QuorInputFocus::request(int pid) {
    auto& platform = Platform::current();
    const double time = platform.clock.uptime();
    // Only an accepted request moves `lastRequest_`, so dropped ones don't delay the next. After
    // one accepted at 10.00, a request at 10.05 is dropped and one at 10.08 may pass if the slot
    // is free.
    if (time - lastRequest_ < kRequestSpacing) return;
    if (!slot_.tryAcquire()) return;
    lastRequest_ = time;
    // Held weakly, so a queued job doesn't keep the probe alive; the slot is a member and goes
    // with it.
    std::weak_ptr<QuorInputFocus> weak = weak_from_this();
    queue_->async([weak, pid, time] {
        auto self = weak.lock();
        if (!self) return;
        auto& platform = Platform::current();
        // The budget starts when the job runs, not when it was requested, so waiting in the queue
        // doesn't use it up. The sample still carries the time of the request.
        const Sample sample{read(pid, platform.clock.uptime() + kBudget), pid, time};
        platform.mainLoop.async([weak, sample] {
            auto probe = weak.lock();
            if (probe && probe->didSample) probe->didSample(sample);
        });
        self->slot_.release();
    });
}

QuorInputFocus::State QuorInputFocus::read(int pid, double deadline) {
    auto application = Platform::current().accessibilityElements.createApplication(pid);
    AXElementRef element = attribute(application, "AXFocusedUIElement", deadline).element();
    if (!element) return State::unknown;
    for (int depth = 0; depth < kChainLimit; ++depth) {
        auto role = attribute(element, "AXRole", deadline);
        if (!role.string()) return State::unknown;
        // Blocking roles and dialog subroles are tested before the window role, because a dialog
        // can itself be an "AXWindow". One with subrole "AXDialog" gives `blocked`, where the
        // window test alone would have said `allowed`.
        if (blockingRole(*role.string())) return State::blocked;
        auto subrole = attribute(element, "AXSubrole", deadline);
        if (subrole.string() && (*subrole.string() == "AXDialog" || *subrole.string() == "AXSystemDialog")) {
            return State::blocked;
        }
        if (*role.string() == "AXWindow") return State::allowed;
        AXElementRef parent = attribute(element, "AXParent", deadline).element();
        if (!parent) return State::unknown;
        element = std::move(parent);
    }
    // Twelve elements were looked at without a decision.
    return State::unknown;
}

}  // namespace kestrune
