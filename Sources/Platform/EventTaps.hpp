#pragma once

#include <cstdint>
#include <memory>

namespace kestrune {

// A session event tap's port: the system can disable it, its owner can invalidate it.
class EventTapPort {
public:
    virtual ~EventTapPort() = default;
    virtual bool isValid() const = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void invalidate() = 0;
};
using EventTapPortPtr = std::shared_ptr<EventTapPort>;

// Creates session event taps, inserted at the head of the session's event stream.
class EventTaps {
public:
    virtual ~EventTaps() = default;
    // Answers null when the session refuses the tap (no Accessibility permission).
    virtual EventTapPortPtr createSessionTap(std::uint64_t eventMask) = 0;
};

}  // namespace kestrune
