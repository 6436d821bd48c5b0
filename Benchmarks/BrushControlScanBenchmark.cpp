// Budget: one brush control scan of the masking brush panel on the discovery queue's thread,
// Lightroom answering at once: cold (no cached geometry or snapshot: the window walk and the
// hit-test search) ≤ 5 ms; with a cached snapshot that still reads ≤ 300 µs.
#include "BrushBenchmarkSession.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

using Controller = BrushSizeScrubController;

Controller::ScanInput scanInput(BrushBenchmarkSession& session, std::shared_ptr<Controller::Cache> cache,
                                std::shared_ptr<OneSlotSemaphore> slot) {
    Controller::ScanInput input;
    input.cache = std::move(cache);
    input.controller = Controller::shared().weak_from_this();
    input.generation = Controller::shared().generation();
    input.pid = session.sim.lightroom().pid();
    input.labels = LightroomLabels::current();
    input.slot = std::move(slot);
    return input;
}

void scan(benchmark::State& state, bool reused) {
    BrushBenchmarkSession session;
    auto slot = std::make_shared<OneSlotSemaphore>();
    auto cache = std::make_shared<Controller::Cache>();
    Controller::scan(scanInput(session, cache, slot));
    if (!cache->snapshot) state.SkipWithError("the scan found no slider");
    for (auto _ : state) {
        state.PauseTiming();
        if (!reused) *cache = Controller::Cache{};
        auto input = scanInput(session, cache, slot);
        slot->tryAcquire();
        state.ResumeTiming();
        Controller::scan(std::move(input));
        state.PauseTiming();
        session.sim.settle();  // the hand-off
        state.ResumeTiming();
    }
    state.counters["found"] = cache->snapshot ? 1 : 0;
}

void coldScan(benchmark::State& state) { scan(state, false); }
void reusedScan(benchmark::State& state) { scan(state, true); }
BENCHMARK(coldScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(reusedScan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
