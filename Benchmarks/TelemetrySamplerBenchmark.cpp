// Budget: a quiet tick of the error-report sampler (Lightroom running, the plug-in's state, the
//         AI-update state and the exposure module's generation and status files all unchanged;
//         nothing written) ≤ 150 µs.
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Simulator/SimulatedAIUpdateState.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void quietTick(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.lightroom().install();
    sim.lightroom().start(false);
    SimulatedLightroomPlugin plugin(sim.lightroom(), sim.home(), sim.runLoop(), sim.clock());
    sim.lightroom().setModule("develop");
    auto correction = SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::exposure, sim.lightroom(),
                                                              sim.home().pluginExchange(), sim.clock());
    SimulatedAIUpdateState ai(sim.home());
    plugin.start();
    correction->start(sim.runLoop(), 0.1);
    ai.write("done");
    auto& service = TelemetryService::shared();
    service.start();
    service.sample();  // the first tick journals the context; later ones find nothing new
    std::size_t journaled = service.journal().events.size();
    // Time stands still, so every record stays fresh and the connection check is not due.
    for (auto _ : state) service.sample();
    if (service.journal().events.size() != journaled) state.SkipWithError("a quiet tick journaled something");
}
BENCHMARK(quietTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
