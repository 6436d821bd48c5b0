#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/EventTaps.hpp"

#include <memory>
#include <string>

namespace kestrune {

class LightroomMenuService;
class TrackedEditsService;

// The Lightroom event monitor, as the shell creates, starts and reads it.
//
// Stand-in until the monitor is built: with Accessibility trust it installs its global
// monitor and a shared session event tap (registered with the watchdog); without it, it
// installs nothing.
class ShiftClickSyncMonitor {
public:
    ShiftClickSyncMonitor(LightroomMenuService& service, TrackedEditsService& tracked)
        : service_(service), tracked_(tracked) {}

    void start();
    void installClickEventTap();

    // Whether a Lightroom element may be pressed: false only when its "AXEnabled" reads as the
    // Boolean false (missing, unreadable or of another kind counts as enabled).
    static bool isAXElementEnabled(const AXElementRef& element);

    // The relative-adjustment state text ("preparing", "suspendingAutoSync", "applying" or a
    // message), which the Auto Sync lease rules write.
    std::string relativeState;

    bool monitor = false;  // the global event monitor is installed
    EventTapPortPtr clickEventTap;
    int startCount = 0;
    int tapInstallRequests = 0;

private:
    LightroomMenuService& service_;
    TrackedEditsService& tracked_;
};

}  // namespace kestrune
