// Budget: FrontmostTracker::application() read from a thread other than the main one costs
// at most 100 ns (event-tap callbacks and background queues ask many times a second).

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using namespace kestrune;

constexpr const char* kLightroom = "com.adobe.LightroomClassicCC7";

// Reads on a background thread; the main thread is idle.
void BM_FrontmostReadFromAnotherThread(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.session().launchApplication(std::string(kLightroom), "Lightroom Classic");
    FrontmostTracker::shared();
    std::thread reader([&] {
        for (auto _ : state) benchmark::DoNotOptimize(FrontmostTracker::shared().application());
    });
    reader.join();
}
BENCHMARK(BM_FrontmostReadFromAnotherThread)->UseRealTime();

// Reads on a background thread while the main thread delivers activations without pause
// (hundreds of thousands a second, far beyond any session): what contention on the lock
// and the application's reference count costs at worst.
void BM_FrontmostReadWhileActivationsArrive(benchmark::State& state) {
    SimulatedPlatform sim;
    auto finder = sim.session().findRunning(SimulatedSession::kFinderBundleIdentifier);
    auto lightroom = sim.session().launchApplication(std::string(kLightroom), "Lightroom Classic");
    FrontmostTracker::shared();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (auto _ : state) benchmark::DoNotOptimize(FrontmostTracker::shared().application());
        done.store(true);
    });
    std::int64_t activations = 0;
    while (!done.load()) sim.session().activateApplication(++activations % 2 ? finder : lightroom);
    reader.join();
    state.counters["activations"] = static_cast<double>(activations);
}
BENCHMARK(BM_FrontmostReadWhileActivationsArrive)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
