// Budget: ScrubStatus::read of a mode folder whose files did not change (the generation file and
// both status records cached: four file-status queries, no read) ≤ 10 µs per call.
#include "CorrectionCore/ScrubFileCache.hpp"
#include "CorrectionCore/ScrubStatus.hpp"
#include "Platform/Files.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace kestrune {
namespace {

void unchangedFolder(benchmark::State& state) {
    auto folder = std::filesystem::temp_directory_path() / ("kestrune-status-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string generation = "6F1C2B8A-3D4E-4F50-9A61-7B8C9D0E1F20";
    const double now = 1'800'000'000.0;
    auto record = [&](const char* time, const char* owner) {
        return std::string("v4\n") + time + "\n" + generation + "\nready\n-\n" + owner + "\n0.25\n\n7\n99\neligible\nglobal\n";
    };
    Files::writeAtomically(folder / "generation", generation);
    Files::writeAtomically(folder / "status-a", record("1800000000.000000", "4711"));
    Files::writeAtomically(folder / "status-b", record("1799999999.900000", "4711"));
    auto& cache = ScrubFileCache::shared();
    ScrubStatus::read(folder, now);
    const auto reads = cache.diskReads();
    for (auto _ : state) benchmark::DoNotOptimize(ScrubStatus::read(folder, now));
    state.counters["disk_reads_while_measuring"] = static_cast<double>(cache.diskReads() - reads);
    std::filesystem::remove_all(folder);
}
BENCHMARK(unchangedFolder)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
