// Budget: ≤ 1 µs per KeyboardLayoutInfo::localized call with 4 threads calling at once, once the
// main thread has built the tables (German layout, so that the map holds entries).

#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void BM_Localized(benchmark::State& run) {
    std::uint16_t code = static_cast<std::uint16_t>(run.thread_index() * 7);
    std::uint32_t sum = 0;
    for (auto _ : run) {
        sum += KeyboardLayoutInfo::localized(RecordedShortcut{code, RecordedShortcut::kCommand, "Z"}).keyCode;
        code = static_cast<std::uint16_t>((code + 1) % 64);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Localized)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    kestrune::SimulatedPlatform platform;
    platform.keyboardInputSources().select(kestrune::SimulatedKeyboardInputSources::kGerman);
    platform.settle();
    if (kestrune::KeyboardLayoutInfo::localizationMap().empty()) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
