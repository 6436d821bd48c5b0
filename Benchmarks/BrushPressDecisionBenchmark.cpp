// Budget: the press decision of the brush size scrub with a fresh slider snapshot and the pointer
// on Lightroom's canvas by the system's hit test, Lightroom answering Accessibility at once —
// through the shared tap, the claim included — ≤ 150 µs (it runs in the tap's callback). Reported
// as the counters p50_us and p99_us; the key-up and the scan that follows are not timed. The
// plug-in's records lie on the build's own disk (the label names its file system) and are written
// as each step of time begins, as the plug-in writes them; the press opens none of them (counted
// as file_loads_per_press, the loads of the two records that read the files rather than take what
// the folder watch prepared).
#include "BrushBenchmarkSession.hpp"

#include <benchmark/benchmark.h>

#include "Kestrune/Observation/KeyboardHostContext.hpp"

#include <chrono>
#include <cstdint>

namespace kestrune {
namespace {

void pressDecision(benchmark::State& state) {
    BrushBenchmarkSession session;
    std::vector<double> samples;
    int claimed = 0;
    std::int64_t loads = 0;
    for (auto _ : state) {
        const auto before = KeyboardHostContext::files().fileLoads();
        auto started = std::chrono::steady_clock::now();
        const bool swallowed = session.key(6, true);
        auto ended = std::chrono::steady_clock::now();
        loads += KeyboardHostContext::files().fileLoads() - before;
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
        state.PauseTiming();
        if (swallowed && BrushSizeScrubController::shared().isRunning()) ++claimed;
        session.key(6, false);
        session.advance(0.16);  // a tick's scan keeps the snapshot fresh
        state.ResumeTiming();
    }
    bench::reportPercentiles(state, samples);
    state.counters["claimed_running"] = static_cast<double>(claimed) / static_cast<double>(samples.size());
    state.counters["file_loads_per_press"] = static_cast<double>(loads) / static_cast<double>(samples.size());
    state.SetLabel(session.fileSystem());
}
BENCHMARK(pressDecision)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
