#pragma once

#include "Simulator/SimulatedMac.hpp"

namespace kestrune::LightroomViewSupport {

// Whether an element of the simulated Lightroom is enabled: one without "AXEnabled" is.
inline bool isEnabled(const SimulatedAXNode& node) {
    auto enabled = node.storedValue(AXAttribute::enabled);
    return !enabled || enabled->boolean().value_or(enabled->number().value_or(1) != 0);
}

// A window of the simulated Lightroom activated by the window system brings Lightroom to the
// front of the session, as a click on an application's window does on macOS.
inline void activateLightroom(SimulatedMac& mac) {
    auto& lightroom = mac.lightroom();
    auto front = mac.session().frontmostApplication();
    if (lightroom.isRunning() && (!front || front->processIdentifier() != lightroom.pid())) lightroom.bringForward();
}

}  // namespace kestrune::LightroomViewSupport
