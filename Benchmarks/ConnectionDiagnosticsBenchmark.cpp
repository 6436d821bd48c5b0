// Budget: ConnectionDiagnostics::capture with the bundled plug-in installed and answering
//         (both correction modules digested, the heartbeat read) ≤ 5 ms; it runs every 2 s on the
//         main thread.
// Budget: the same capture again while nothing changed and every file is older than the file
//         system's timestamp granularity (the steady state of setup's 2 s tick and the settings
//         window's status), with the plug-in installed and answering, and with Lightroom running
//         but no plug-in installed (a first run) ≤ 25 µs each.
#include "BenchmarkPaths.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Platform/Bundle.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;

SimulatedPlatform::Options options() {
    SimulatedPlatform::Options options;
    options.bundle = Bundle::forExecutable(kestrune::bench::applicationExecutable()).bundlePath();
    options.captureLog = false;
    return options;
}

// Lightroom running and the permission granted; with `installed`, the bundled plug-in installed
// and answering.
struct Session {
    explicit Session(bool installed) : sim(options()) {
        if (installed) {
            auto installer = PluginInstaller::bundled();
            std::filesystem::create_directories(installer.modulesFolder());
            std::filesystem::copy(installer.source, installer.destination(), std::filesystem::copy_options::recursive);
        }
        // The exchange folder is there, as in a session whose Lightroom has run.
        std::filesystem::create_directories(sim.home().pluginExchange());
        sim.lightroom().install("14.1");
        sim.session().setTrusted(true);
        sim.lightroom().start();
        if (installed) {
            plugin = std::make_unique<SimulatedLightroomPlugin>(sim.lightroom(), sim.home(), sim.runLoop(), sim.clock());
            plugin->start();
        }
    }
    SimulatedPlatform sim;
    std::unique_ptr<SimulatedLightroomPlugin> plugin;
};

void captureReady(benchmark::State& state) {
    Session session(true);
    if (ConnectionDiagnostics::capture().issue() != Issue::ready) {
        state.SkipWithError("the connection is not ready");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ConnectionDiagnostics::capture());
}
BENCHMARK(captureReady)->Unit(benchmark::kMicrosecond);

// Argument 1: the plug-in installed and answering; 0: not installed.
void captureUnchanged(benchmark::State& state) {
    const bool installed = state.range(0) != 0;
    Session session(installed);
    // Files changed within the last second may still change unseen: the steady state begins once
    // they are older.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const Issue expected = installed ? Issue::ready : Issue::pluginMissing;
    if (ConnectionDiagnostics::capture().issue() != expected) {
        state.SkipWithError("the connection is not in the expected state");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ConnectionDiagnostics::capture());
    if (ConnectionDiagnostics::capture().issue() != expected) state.SkipWithError("the connection changed");
}
BENCHMARK(captureUnchanged)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
