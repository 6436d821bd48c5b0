#pragma once

#include "Simulator/SimulatedAccessibility.hpp"

#include <functional>
#include <string>

namespace kestrune {

// How Lightroom's Auto Sync switch (at the foot of its "right" panel window) answers, for the
// scenarios of the switch reader.
enum class AutoSyncSwitchMode {
    normal,          // a walk of the panel window finds it
    footProbeOnly,   // its group hides its children from Accessibility: only a hit test finds it
    valueTwo,        // its value reads 2
    notANumber,      // its value reads as text
    stopsAnswering,  // every message to it times out
    tooSlow,         // every element of the panel window answers after 0.035 s: a search runs out of time
};

// How Lightroom's "Enable Auto Sync" menu item answers a press.
enum class AutoSyncMenuItemBehavior {
    normal,
    disabled,      // "AXEnabled" is false; a press changes nothing
    pressError,    // a press answers kAXErrorCannotComplete and changes nothing
    pressIgnored,  // a press succeeds and changes nothing
    pressLate,     // a press succeeds and takes effect 3 s later
};

// The item's name in the simulated menu bar.
inline constexpr const char* kAutoSyncMenuItem = "Settings/Enable Auto Sync";

}  // namespace kestrune
