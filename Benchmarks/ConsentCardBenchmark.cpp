// Budget, offscreen, once the fonts are loaded: the two privacy questions' cards made and measured
// as the consent window does when a first start opens it (each card at its width, the window's
// one height the taller one's) ≤ 0.5 ms at p50. Each text is laid out at the card's width alone:
// laid out for every size a word-wrapped label can be asked for, the same took 1 ms here, and at a
// first start, with nothing cached, 50 million instructions more: a third of the start's.
#include "BenchmarkSupport.hpp"
#include "Kestrune/Analytics/AnalyticsConsentView.hpp"
#include "Kestrune/Telemetry/TelemetryConsentView.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kestrune {
namespace {

int windowHeight() {
    return std::max(AnalyticsConsentView(nullptr, nullptr).fittingHeight(),
                    TelemetryConsentView(nullptr, nullptr).fittingHeight());
}

void BM_ConsentCardsMeasured(benchmark::State& state) {
    SimulatedPlatform sim;
    benchmark::DoNotOptimize(windowHeight());  // the fonts loaded
    std::vector<double> samples;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(windowHeight());
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(BM_ConsentCardsMeasured)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
