#pragma once

// What several benchmark programs share: percentiles of per-call times, and a main() for the
// programs whose code draws or measures text (the hold banners measure theirs with the
// application's fonts, so they need a widget application; it stays windowless).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace kestrune::bench {

// The sample at `percent` per cent of the sorted samples (nearest rank below); 0 without samples.
inline double percentile(std::vector<double> samples, int percent) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * static_cast<std::size_t>(percent) / 100)];
}

// Reports the 50th and 99th percentiles of per-call times in microseconds as the counters
// `<prefix>p50_us` and `<prefix>p99_us`.
inline void reportPercentiles(benchmark::State& state, const std::vector<double>& samples, const std::string& prefix = "") {
    state.counters[prefix + "p50_us"] = percentile(samples, 50);
    state.counters[prefix + "p99_us"] = percentile(samples, 99);
}

inline int runWithWidgets(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kestrune::bench

// The program's main() with a (windowless) widget application.
#define KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS() \
    int main(int argc, char** argv) { return ::kestrune::bench::runWithWidgets(argc, argv); }
