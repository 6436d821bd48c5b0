#pragma once

// What several benchmark programs share: percentiles of per-call times, and a main() for the
// programs whose code draws or measures text (the hold banners measure theirs with the
// application's fonts, so they need a widget application; it stays windowless).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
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

// Runs `call` once per iteration, each time after 32 MiB were written (not timed), so that what the
// call reads comes from memory, as for a timer's callback after the main thread slept; reports
// the percentiles of the calls' times.
template <class Call>
void runWithFloodedCaches(benchmark::State& state, Call&& call) {
    std::vector<std::uint64_t> flood(std::size_t{4} << 20);
    std::vector<double> samples;
    std::uint64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (std::size_t i = 0; i < flood.size(); i += 8) flood[i] = round;
        benchmark::DoNotOptimize(flood.data());
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        call();
        const auto ended = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
    }
    reportPercentiles(state, samples);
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
