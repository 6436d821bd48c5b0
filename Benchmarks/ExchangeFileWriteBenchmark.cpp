// Budget: one exchange-file write of a correction mode folder (a "request" packet written whole
// and atomically, without waiting for the disk) ≤ 100 µs.
#include "CorrectionCore/ScrubGesture.hpp"
#include "Platform/Files.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace kestrune {
namespace {

void requestWrite(benchmark::State& state) {
    auto folder = std::filesystem::temp_directory_path() / ("kestrune-write-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string packet = "v1\n6F1C2B8A-3D4E-4F50-9A61-7B8C9D0E1F20\n11111111-2222-4333-8444-555555555555\n"
                               "1800000000.000000\nmove\n42\n0.35000000\n4711\n";
    std::size_t failures = 0;
    for (auto _ : state) {
        if (!Files::writeAtomically(folder / "request", packet, 0644, Files::WriteDurability::unsynced)) ++failures;
    }
    state.counters["failures"] = static_cast<double>(failures);
    std::filesystem::remove_all(folder);
}
BENCHMARK(requestWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
