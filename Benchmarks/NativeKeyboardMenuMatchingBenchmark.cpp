// Budget: NativeKeyboardMenuMatching::normalized on a cache hit ≤ 200 ns; on a miss ≤ 10 µs.
#include "Kestrune/Commands/NativeKeyboardMenuMatching.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {
namespace {

void cacheHit(benchmark::State& state) {
    const std::string title = "Freistellung zurücksetzen…";
    NativeKeyboardMenuMatching::normalized(title);
    for (auto _ : state) benchmark::DoNotOptimize(NativeKeyboardMenuMatching::normalized(title));
}
BENCHMARK(cacheHit);

void cacheMiss(benchmark::State& state) {
    // Titles never asked before: each call computes and stores its form.
    std::vector<std::string> titles;
    titles.reserve(static_cast<std::size_t>(state.max_iterations));
    for (std::int64_t i = 0; i < state.max_iterations; ++i) {
        titles.push_back("Einstellungen  synchronisieren… " + std::to_string(i) + " (Über Ébène)");
    }
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NativeKeyboardMenuMatching::normalized(titles[next++]));
}
BENCHMARK(cacheMiss)->Iterations(200000);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
