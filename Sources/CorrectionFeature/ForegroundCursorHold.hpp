#pragma once

#include "Platform/SharedInstances.hpp"
#include "Platform/WindowServer.hpp"

#include <memory>
#include <string>
#include <vector>

namespace kestrune {

// The cursor hold that keeps Lightroom in front while the pointer is held, as the shell
// prepares and ends it. Stand-in until the hold is built: it records both calls. Its window
// quieting (`quiet`, `restore`), which the modal questions share, is whole.
class ForegroundCursorHold {
public:
    // One of the application's windows that `quiet` changed: made invisible and click-through
    // (with the alpha and mouse flag it had), or ordered out.
    struct QuietedWindow {
        enum class How { invisible, removed };
        int window = 0;  // its own-window number
        How how = How::invisible;
        double alpha = 1.0;
        bool ignoresMouse = false;
        bool operator==(const QuietedWindow&) const = default;
    };
    // Of `windows`, every visible ordinary window (no panel, normal level) but `panel`: on the
    // active Space it becomes transparent and click-through, on another Space it is ordered out.
    // The records are in the order of `windows`.
    static std::vector<QuietedWindow> quiet(const std::vector<OwnWindow>& windows, int panel);
    // Gives the transparent windows their alpha and mouse flag back, then orders every recorded
    // window to the back of its level. Windows gone meanwhile are skipped.
    static void restore(const std::vector<QuietedWindow>& records);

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
