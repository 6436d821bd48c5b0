// Budget: CorrectionService::refreshAvailability() of a started, enabled exposure correction with
// the plug-in and its correction module installed (the module compared with the bundled one, the
// running applications looked through, the engine reconciled) ≤ 2 ms.
#include "BenchmarkPaths.hpp"
#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void refreshAvailability(benchmark::State& state) {
    SimulatedPlatform::Options options;
    options.bundle = kestrune::bench::applicationExecutable();
    options.bundle = options.bundle.parent_path().parent_path().parent_path();  // Kestrune.app
    SimulatedPlatform sim(options);
    sim.session().setTrusted(true, false);
    FrontmostTracker::shared();
    for (int i = 0; i < 12; ++i) sim.session().launchApplication("com.example.app" + std::to_string(i), "App", false);
    auto installed = PluginInstallation::run(PluginInstaller::bundled(), std::string("14.1"), [] { return false; });
    if (!installed.ok()) state.SkipWithError("the plug-in could not be installed");
    sim.defaults().set("correctionExposureEnabled", PlistValue(true));
    auto& service = CorrectionService::shared();
    service.start();
    sim.settle();
    if (!service.moduleAvailable.get()) state.SkipWithError("the correction module is not ready");
    for (auto _ : state) service.refreshAvailability();
    state.counters["engineOn"] = service.engine().enabled() ? 1 : 0;
}
BENCHMARK(refreshAvailability)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
