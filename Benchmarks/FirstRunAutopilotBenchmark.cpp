// Budget: a throttled tick of the first-run autopilot (all well, the settings window hidden,
// the last full check under 15 s ago) ≤ 2 µs — it runs every 2 s for the whole run; a full tick
// with the real connection capture (the bundled plug-in installed and answering) ≤ 6 ms; one
// FirstRunGuidance::make ≤ 5 µs; a tick of a first run (Lightroom running, no plug-in installed,
// the guidance asking to close Lightroom, so that every 2 s tick is a full check) once its files
// are older than the file system’s timestamp granularity and nothing changes ≤ 30 µs.
// For reference, without a budget: the throttled tick right after the plug-in rewrote its records
// (as it does every few seconds while Lightroom runs), which has to read the changed records again,
// beside the same tick with a heartbeat check that reads every record on every call.
#include "BenchmarkPaths.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Platform/Bundle.hpp"
#include "Platform/Platform.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace kestrune {
namespace {

// A connected session: Lightroom running with the plug-in answering and the permission granted.
struct Connected {
    Connected() : sim(options()) {
        auto installer = PluginInstaller::bundled();
        std::filesystem::create_directories(installer.modulesFolder());
        std::filesystem::copy(installer.source, installer.destination(), std::filesystem::copy_options::recursive);
        sim.lightroom().install("14.1");
        sim.session().setTrusted(true);
        sim.lightroom().start();
        plugin = std::make_unique<SimulatedLightroomPlugin>(sim.lightroom(), sim.home(), sim.runLoop(), sim.clock());
        plugin->start();
    }
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = Bundle::forExecutable(kestrune::bench::applicationExecutable()).bundlePath();
        o.captureLog = false;
        return o;
    }
    SimulatedPlatform sim;
    std::unique_ptr<SimulatedLightroomPlugin> plugin;
};

// Times a tick of an autopilot whose first full check found the connection ready; with
// `rewritten`, the plug-in writes a round of its records (untimed) before each tick.
void readyTicks(benchmark::State& state, bool full, bool rewritten = false, bool readEveryTime = false) {
    Connected session;
    FirstRunEnvironment environment = FirstRunEnvironment::live();
    if (readEveryTime) {
        const auto folder = PluginInstaller::bundled().exchangeFolder();
        environment.heartbeatLost = [folder] {
            if (!FirstRunEnvironment::lightroom()) return false;
            return !ConnectionDiagnostics::heartbeatFresh(folder, Platform::current().clock.now());
        };
    }
    FirstRunAutopilot autopilot(std::move(environment));
    autopilot.tick(true);
    if (autopilot.guidance->level != FirstRunGuidance::Level::ready) {
        state.SkipWithError("the connection is not ready");
        return;
    }
    for (auto _ : state) {
        if (rewritten) {
            state.PauseTiming();
            session.plugin->writeNow();
            state.ResumeTiming();
        }
        autopilot.tick(full);
    }
    if (autopilot.guidance->level != FirstRunGuidance::Level::ready) state.SkipWithError("the connection was lost");
}

void throttledTick(benchmark::State& state) { readyTicks(state, false); }
BENCHMARK(throttledTick)->Unit(benchmark::kNanosecond);

void throttledTickAfterPluginWrites(benchmark::State& state) { readyTicks(state, false, true); }
BENCHMARK(throttledTickAfterPluginWrites)->Unit(benchmark::kNanosecond);

void throttledTickAfterPluginWritesReadingEveryTime(benchmark::State& state) { readyTicks(state, false, true, true); }
BENCHMARK(throttledTickAfterPluginWritesReadingEveryTime)->Unit(benchmark::kNanosecond);

void fullTick(benchmark::State& state) { readyTicks(state, true); }
BENCHMARK(fullTick)->Unit(benchmark::kMicrosecond);

// The idle first run: every tick is a full check of a connection that does not change.
void firstRunTick(benchmark::State& state) {
    SimulatedPlatform sim(Connected::options());
    // The exchange folder is there, as in a session whose Lightroom has run.
    std::filesystem::create_directories(sim.home().pluginExchange());
    sim.lightroom().install("14.1");
    sim.lightroom().start();
    FirstRunAutopilot autopilot(FirstRunEnvironment::live());
    autopilot.tick(true);
    // Files changed within the last second may still change unseen: the steady state begins once
    // they are older.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    autopilot.tick(true);
    if (autopilot.snapshot.get()->issue() != ConnectionSnapshot::Issue::pluginMissing ||
        autopilot.guidance->level != FirstRunGuidance::Level::action) {
        state.SkipWithError("not the first run's guidance");
        return;
    }
    for (auto _ : state) autopilot.tick(false);
    if (autopilot.guidance->level != FirstRunGuidance::Level::action) state.SkipWithError("the guidance changed");
}
BENCHMARK(firstRunTick)->Unit(benchmark::kMicrosecond);

void makeGuidance(benchmark::State& state) {
    ConnectionSnapshot snapshot;
    snapshot.appVersion = "1.0.0";
    snapshot.lightroomVersion = "14.1";
    snapshot.lightroomInstalled = snapshot.lightroomRunning = snapshot.pluginInstalled = true;
    snapshot.pluginVersion = snapshot.requiredPluginVersion = "1.0.0";
    snapshot.accessibilityGranted = snapshot.correctionModuleReady = true;
    FirstRunContext context;
    context.now = 1000;
    context.issueSince = 900;
    context.lightroomLaunchedAt = 950;
    for (auto _ : state) benchmark::DoNotOptimize(FirstRunGuidance::make(snapshot, context));  // waiting for the plug-in
}
BENCHMARK(makeGuidance)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
