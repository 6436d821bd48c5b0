#pragma once

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SessionEvent.hpp"
#include "Platform/SharedInstances.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrune {

// The cursor hold that keeps Lightroom in front while the pointer is held, as the shell prepares
// and ends it and the brush scrubs use it. Stand-in until the hold is built: a begin holds at once
// (no panel, no activation, no pointer detached) when the user allows it ("quickEditHoldsCursor",
// on unless stored false) and a host other than this process is given; while it holds, the host
// counts as frontmost and a key is relayed as a tagged copy posted to the host. It records its calls.
class ForegroundCursorHold {
public:
    static ForegroundCursorHold& shared() {
        static SharedInstance<ForegroundCursorHold> instance;
        return instance.get([] { return std::make_shared<ForegroundCursorHold>(); });
    }
    void prepare() { prepared_ = true; }
    void endNow() {
        ++endNowCalls_;
        end("quit");
    }
    // True whenever a hold is engaging, holding or restoring.
    bool isInvolved() const { return involved; }
    // Whether a hold is under way; set by a begin, or by whoever drives the stand-in.
    bool involved = false;

    bool isHolding() const {
        std::lock_guard lock(mutex_);
        return host_ != nullptr;
    }
    // The held host during a hold (unless it terminated), else the frontmost application. Any thread.
    RunningApplicationPtr effectiveFrontmost() const {
        {
            std::lock_guard lock(mutex_);
            if (host_ && !host_->isTerminated()) return host_;
        }
        return FrontmostTracker::shared().application();
    }
    // Whether a hold now runs with the pointer at `anchor` for `host`.
    bool begin(Point anchor, const RunningApplicationPtr& host) {
        begins.push_back(anchor);
        auto stored = UserDefaults::standard().object("quickEditHoldsCursor");
        const bool allowed = !stored || !stored->boolValue() || *stored->boolValue();
        auto own = Platform::current().workspace.currentApplication();
        std::lock_guard lock(mutex_);
        if (host_ || !allowed || !host || (own && host->processIdentifier() == own->processIdentifier())) return false;
        host_ = host;
        involved = true;
        return true;
    }
    void end(const std::string& reason) {
        std::lock_guard lock(mutex_);
        if (!host_) return;
        host_.reset();
        involved = false;
        endReasons.push_back(reason);
    }
    // True when a tagged copy of the key event went to the host; Command-Tab and Command-grave end
    // the hold instead and pass.
    bool relay(const SessionEvent& event) {
        RunningApplicationPtr host;
        {
            std::lock_guard lock(mutex_);
            host = host_;
        }
        if (!host || host->isTerminated()) return false;
        if ((event.flags() & SessionEventFlags::command) != 0 && (event.keyCode() == 48 || event.keyCode() == 50)) {
            end("switch-window");
            return false;
        }
        SessionEvent copy = event;
        copy.setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
        Platform::current().eventTaps.postToPid(host->processIdentifier(), copy);
        return true;
    }

    bool isPrepared() const { return prepared_; }
    int endNowCalls() const { return endNowCalls_; }
    std::vector<Point> begins;
    std::vector<std::string> endReasons;

private:
    mutable std::mutex mutex_;
    RunningApplicationPtr host_;
    bool prepared_ = false;
    int endNowCalls_ = 0;
};

}  // namespace kestrune
