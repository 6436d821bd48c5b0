#pragma once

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

}  // namespace kestrune
