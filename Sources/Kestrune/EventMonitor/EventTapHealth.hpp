#pragma once

#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

// Whether the last attempt to create the shared session event tap failed; first-run setup reads
// it. False with each new platform. Main thread.
class EventTapHealth {
public:
    static bool clickTapFailed() { return state().failed_; }
    static void setClickTapFailed(bool failed) { state().failed_ = failed; }

private:
    static EventTapHealth& state() {
        static SharedInstance<EventTapHealth> instance;
        return instance.get([] { return std::make_shared<EventTapHealth>(); });
    }
    bool failed_ = false;
};

}  // namespace kestrune
