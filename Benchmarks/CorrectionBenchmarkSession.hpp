#pragma once

// What the correction benchmarks start from: a trusted session with Lightroom running in front in
// Develop (the frontmost tracker following it) and the correction modules answering on the run
// loop.
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <memory>

namespace kestrune::bench {

inline void openDevelop(SimulatedPlatform& sim) {
    sim.session().setTrusted(true, false);
    FrontmostTracker::shared();
    sim.lightroom().install();
    sim.lightroom().setModule("develop");
    sim.lightroom().start(true);
}

// The module of `mode` inside the simulated Lightroom, ticking on the run loop.
inline std::unique_ptr<SimulatedCorrectionModule> startModule(SimulatedPlatform& sim, SimulatedCorrectionModule::Mode mode) {
    auto module = SimulatedCorrectionModule::forLightroom(mode, sim.lightroom(), sim.home().pluginExchange(), sim.clock());
    module->start(sim.runLoop());
    return module;
}

}  // namespace kestrune::bench
