#pragma once

#include "Platform/EventTaps.hpp"

#include <memory>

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

    bool monitor = false;  // the global event monitor is installed
    EventTapPortPtr clickEventTap;
    int startCount = 0;
    int tapInstallRequests = 0;

private:
    LightroomMenuService& service_;
    TrackedEditsService& tracked_;
};

}  // namespace kestrune
