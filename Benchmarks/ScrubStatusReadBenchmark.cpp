// Budget: ScrubStatus::read of a mode folder whose files did not change (the generation file and
// both status records cached in a watched folder: no read, and a file-status query only once a
// second) ≤ 10 µs per call. `fourStatusQueries` times the four queries a call costs where the
// folder cannot be watched.
#include "CorrectionCore/ScrubFileCache.hpp"
#include "CorrectionCore/ScrubStatus.hpp"
#include "Platform/Files.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

constexpr double kNow = 1'800'000'000.0;

// A mode folder with a generation and two fresh records.
std::filesystem::path modeFolder() {
    auto folder = std::filesystem::temp_directory_path() / ("kestrune-status-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string generation = "6F1C2B8A-3D4E-4F50-9A61-7B8C9D0E1F20";
    auto record = [&](const char* time, const char* owner) {
        return std::string("v4\n") + time + "\n" + generation + "\nready\n-\n" + owner + "\n0.25\n\n7\n99\neligible\nglobal\n";
    };
    Files::writeAtomically(folder / "generation", generation);
    Files::writeAtomically(folder / "status-a", record("1800000000.000000", "4711"));
    Files::writeAtomically(folder / "status-b", record("1799999999.900000", "4711"));
    return folder;
}

void unchangedFolder(benchmark::State& state) {
    const auto folder = modeFolder();
    auto& cache = ScrubFileCache::shared();
    ScrubStatus::read(folder, kNow);
    const auto reads = cache.diskReads();
    for (auto _ : state) benchmark::DoNotOptimize(ScrubStatus::read(folder, kNow));
    state.counters["disk_reads_while_measuring"] = static_cast<double>(cache.diskReads() - reads);
    std::filesystem::remove_all(folder);
}
BENCHMARK(unchangedFolder)->Unit(benchmark::kMicrosecond);

void fourStatusQueries(benchmark::State& state) {
    const auto folder = modeFolder();
    const std::string generation = folder / "generation", a = folder / "status-a", b = folder / "status-b";
    struct stat info {};
    for (auto _ : state) {
        for (const auto* path : {&generation, &a, &b, &generation}) benchmark::DoNotOptimize(::lstat(path->c_str(), &info));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(fourStatusQueries)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
