// Budget: one check of the event-tap watchdog with the process trusted and every tap enabled —
// the shared session tap and the three correction taps — ≤ 300 ns; with one of them gone (its
// port invalidated, dropped by the check, and a new one registered) ≤ 1 µs at p50, reported as
// the counters p50_us and p99_us. The check runs on the main thread every 0.25 s for the life of
// the application.
#include "BenchmarkSupport.hpp"

#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

void check(benchmark::State& state, bool oneGone) {
    SimulatedPlatform sim;
    sim.session().setTrusted(true, false);
    EventTapWatchdog watchdog(0.5);
    std::vector<std::shared_ptr<SimulatedEventTapPort>> ports;
    for (int i = 0; i < 4; ++i) {
        ports.push_back(sim.eventStream().createEventTapPort());
        ports.back()->setEnabled(true);
        watchdog.registerTap(ports.back());
    }
    if (oneGone) {
        // Each round one tap is gone and another comes: the check drops one and keeps four.
        std::vector<double> samples;
        for (auto _ : state) {
            ports.front()->invalidate();
            ports.erase(ports.begin());
            ports.push_back(sim.eventStream().createEventTapPort());
            ports.back()->setEnabled(true);
            watchdog.registerTap(ports.back());
            const auto started = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(watchdog.check(true, 1));
            const auto ended = std::chrono::steady_clock::now();
            samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
        }
        bench::reportPercentiles(state, samples);
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(watchdog.check(true, 1));
    }
    for (auto& port : ports) {
        if (!port->isEnabled()) state.SkipWithError("every tap should be on");
    }
}
BENCHMARK_CAPTURE(check, allEnabled, false);
BENCHMARK_CAPTURE(check, oneGone, true)->Iterations(20000);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
