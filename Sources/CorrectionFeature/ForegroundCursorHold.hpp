#pragma once

#include "Platform/SharedInstances.hpp"

#include <memory>
#include <string>

namespace kestrune {

// The cursor hold that keeps Lightroom in front while the pointer is held, as the shell
// prepares and ends it. Stand-in until the hold is built: it records both calls.
class ForegroundCursorHold {
public:
    static ForegroundCursorHold& shared() {
        static SharedInstance<ForegroundCursorHold> instance;
        return instance.get([] { return std::make_shared<ForegroundCursorHold>(); });
    }
    void prepare() { prepared_ = true; }
    void endNow() { ++endNowCalls_; }
    // True whenever a hold is engaging, holding or restoring.
    bool isInvolved() const { return involved; }
    // Whether a hold is under way; set by whoever drives the stand-in.
    bool involved = false;

    bool isPrepared() const { return prepared_; }
    int endNowCalls() const { return endNowCalls_; }

private:
    bool prepared_ = false;
    int endNowCalls_ = 0;
};

}  // namespace kestrune
