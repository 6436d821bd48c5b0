// Budget: giving up a folder's watch costs the thread that owns it at most 1 ms at p99, both when
// the watch starts afresh after a change on the folder's path (FolderChanges::take) and when it
// ends with its owner. The application's watches belong to the main thread, and the kernel takes
// a grace period of its own (often 10 to 30 ms) to retire the watches of a closed descriptor.
#include "BenchmarkSupport.hpp"
#include "Platform/FolderChanges.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// A folder two levels down in a temporary folder of its own, removed at the end.
struct WatchedFolder {
    WatchedFolder() {
        std::string pattern = (fs::temp_directory_path() / "kestrune-folder-changes-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        folder = root / "Adobe" / "Lightroom";
        fs::create_directories(folder);
    }
    ~WatchedFolder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A change of the path to the folder: every watch of it starts afresh at its next take.
    void moveAwayAndBack() const {
        fs::rename(root / "Adobe", root / "Elsewhere");
        fs::rename(root / "Elsewhere", root / "Adobe");
    }
    fs::path root;
    fs::path folder;
};

template <class Call>
double microseconds(Call&& call) {
    const auto started = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
}

void BM_WatchStartsAfreshAfterPathChange(benchmark::State& state) {
    WatchedFolder watched;
    FolderChanges changes(watched.folder);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        changes.take();  // watching
        watched.moveAwayAndBack();
        state.ResumeTiming();
        samples.push_back(microseconds([&] {
            auto report = changes.take();
            benchmark::DoNotOptimize(report.everything);
        }));
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(BM_WatchStartsAfreshAfterPathChange)->Iterations(64)->Unit(benchmark::kMicrosecond);

void BM_WatchEndsWithItsOwner(benchmark::State& state) {
    WatchedFolder watched;
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        auto changes = std::make_unique<FolderChanges>(watched.folder);
        changes->take();  // watching
        state.ResumeTiming();
        samples.push_back(microseconds([&] { changes.reset(); }));
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(BM_WatchEndsWithItsOwner)->Iterations(64)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
