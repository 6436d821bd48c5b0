// Budget: the press decision of the brush size scrub with a fresh slider snapshot and the pointer
// on Lightroom's canvas by the system's hit test, Lightroom answering Accessibility at once —
// through the shared tap, the claim included — ≤ 150 µs (it runs in the tap's callback). Reported
// as the counters p50_us and p99_us; the key-up and the scan that follows are not timed.
#include "BrushBenchmarkSession.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

namespace kestrune {
namespace {

void pressDecision(benchmark::State& state) {
    BrushBenchmarkSession session;
    std::vector<double> samples;
    int claimed = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        const bool swallowed = session.key(6, true);
        auto ended = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
        state.PauseTiming();
        if (swallowed && BrushSizeScrubController::shared().isRunning()) ++claimed;
        session.key(6, false);
        session.advance(0.16);  // a tick's scan keeps the snapshot fresh
        state.ResumeTiming();
    }
    bench::reportPercentiles(state, samples);
    state.counters["claimed_running"] = static_cast<double>(claimed) / static_cast<double>(samples.size());
}
BENCHMARK(pressDecision)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
