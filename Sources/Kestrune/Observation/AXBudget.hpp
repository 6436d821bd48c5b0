#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"

#include <optional>

namespace kestrune {

// Accessibility reads against a deadline in system uptime, as the background samplers make
// them: a read after the deadline is not sent and fails with kAXErrorCannotComplete; every
// read that is sent runs under the per-element messaging time-out.
class AXBudget {
public:
    AXBudget(double deadline, float messagingTimeout) : deadline_(deadline), timeout_(messagingTimeout) {}

    double deadline() const { return deadline_; }
    bool expired() const;
    AXRead attribute(const AXElementRef& element, const char* attribute) const;
    // "AXPosition" and "AXSize" as a rectangle with a width and height above 0.
    std::optional<Rect> frame(const AXElementRef& element) const;

private:
    double deadline_;
    float timeout_;
};

}  // namespace kestrune
