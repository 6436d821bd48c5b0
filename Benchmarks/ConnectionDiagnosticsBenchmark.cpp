// Budget: ConnectionDiagnostics::capture with the bundled plug-in installed and answering
//         (both correction modules digested, the heartbeat read) ≤ 5 ms; it runs every 2 s on the
//         main thread.
#include "BenchmarkPaths.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Platform/Bundle.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace kestrune {
namespace {

void captureReady(benchmark::State& state) {
    SimulatedPlatform::Options options;
    options.bundle = Bundle::forExecutable(kestrune::bench::applicationExecutable()).bundlePath();
    options.captureLog = false;
    SimulatedPlatform sim(options);
    auto installer = PluginInstaller::bundled();
    std::filesystem::create_directories(installer.modulesFolder());
    std::filesystem::copy(installer.source, installer.destination(), std::filesystem::copy_options::recursive);
    sim.lightroom().install("14.1");
    sim.session().setTrusted(true);
    sim.lightroom().start();
    SimulatedLightroomPlugin plugin(sim.lightroom(), sim.home(), sim.runLoop(), sim.clock());
    plugin.start();
    if (ConnectionDiagnostics::capture().issue() != ConnectionSnapshot::Issue::ready) {
        state.SkipWithError("the connection is not ready");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ConnectionDiagnostics::capture());
}
BENCHMARK(captureReady)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
