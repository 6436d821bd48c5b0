// Budget: reading a found Auto Sync switch is one Accessibility read, ≤ 10 µs with a Lightroom that
// answers at once; a search over a right-hand panel of 600 elements ≤ 5 ms, measured on a thread of
// its own as it runs on the global queue, never on the main thread.
#include "Kestrune/Sync/DirectAutoSyncState.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace kestrune {
namespace {

LightroomLabels englishLabels() { return LightroomLabels({}, "en"); }

void BM_ReadFoundSwitch(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.lightroom().install();
    sim.lightroom().start();
    sim.windowServer().setPointerLocation(std::nullopt);
    auto reader = std::make_shared<DirectAutoSyncState>();
    const auto labels = englishLabels();
    const int pid = sim.lightroom().pid();
    reader->read(pid, labels);
    sim.settle();
    if (!reader->read(pid, labels)) state.SkipWithError("the switch was not found");
    sim.accessibility().resetCounters();
    for (auto _ : state) benchmark::DoNotOptimize(reader->read(pid, labels));
    state.counters["readsPerCall"] =
        static_cast<double>(sim.accessibility().messageCount()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadFoundSwitch);

void BM_SearchSixHundredElementPanel(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.lightroom().install();
    sim.lightroom().start();
    // 555 more elements in the panel's header, walked before its foot: the switch is the 596th
    // element examined.
    auto header = sim.lightroom().rightPanelWindowNode()->children().back();
    auto crowd = header->addChild(AXRole::group);
    for (int i = 0; i < 555; ++i) crowd->addChild(AXRole::staticText)->set(AXAttribute::help, "Histogram");
    const auto labels = englishLabels();
    const int pid = sim.lightroom().pid();
    for (auto _ : state) {
        std::shared_ptr<DirectAutoSyncState::Element> found;
        std::chrono::duration<double> spent{};
        std::thread worker([&] {
            auto start = std::chrono::steady_clock::now();
            found = DirectAutoSyncState::discover(pid, labels, std::nullopt);
            spent = std::chrono::steady_clock::now() - start;
        });
        worker.join();
        if (!found) state.SkipWithError("the switch was not found");
        state.SetIterationTime(spent.count());
    }
}
BENCHMARK(BM_SearchSixHundredElementPanel)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
