#pragma once

// What the tracked-edits benchmarks start from: the application's bundle (for its exclusion
// catalog), a trusted session with Lightroom in front in Develop, the simulated plug-in and the
// tracked-edits service over them.
#include "BenchmarkPaths.hpp"
#include "CorrectionBenchmarkSession.hpp"
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <filesystem>

namespace kestrune::bench {

struct TrackedEditsSession {
    TrackedEditsSession() : sim(options()) {
        KestruneDefaultSettings::registerExclusionDefaults(sim.defaults());
        openDevelop(sim);
    }
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = std::filesystem::path(kestrune::bench::applicationExecutable()).parent_path().parent_path().parent_path();
        return o;
    }
    SimulatedPlatform sim;
    SimulatedLightroomPlugin plugin{sim.lightroom(), sim.home(), sim.runLoop(), sim.clock()};
    TrackedEditsService tracked;
};

}  // namespace kestrune::bench
