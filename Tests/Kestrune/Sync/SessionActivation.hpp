#pragma once

#include "Simulator/SimulatedPlatform.hpp"

namespace kestrune::testing {

// Makes `app` the frontmost application of the simulated session and delivers the notices.
inline void activate(SimulatedPlatform& sim, const SimulatedApplicationPtr& app) {
    sim.session().activateApplication(app);
    sim.settle();
}

// An application other than Lightroom and this one, started in the background once.
inline SimulatedApplicationPtr otherApplication(SimulatedPlatform& sim) {
    if (auto running = sim.session().findRunning("com.apple.Safari")) return running;
    return sim.session().launchApplication(std::string("com.apple.Safari"), "Safari", false);
}

// This application.
inline SimulatedApplicationPtr ownApplication(SimulatedPlatform& sim) {
    return std::static_pointer_cast<SimulatedApplication>(sim.session().currentApplication());
}

}  // namespace kestrune::testing
