// Budget: one idle pass of the tracked-edits poll (state, generation, module, a 200-entry recorded
// list and the visual refresh, none of them rewritten since the last pass) ≤ 1 ms, also right
// after a round of the plug-in rewrote its state, module and visual-selection records (a new
// heartbeat: the list is projected again); one tick of the visual timer (generation, visual
// selection, derivation and the update emphasis) ≤ 0.3 ms. Both run ten times a second on the
// main thread.
#include "TrackedEditsBenchmarkSession.hpp"

#include <benchmark/benchmark.h>


namespace kestrune {
namespace {

// The application's bundle (for its exclusion catalog), Lightroom in front in Develop, and the
// plug-in's records of 5 selected photos with 200 recorded edits, written once.
struct Fixture : bench::TrackedEditsSession {
    Fixture() {
        std::vector<SimulatedLightroomPlugin::RecordedEdit> edits;
        for (int i = 0; i < 200; ++i) {
            edits.push_back({"Setting" + std::to_string(i), "Setting " + std::to_string(i), std::to_string(i * 0.25)});
        }
        plugin.setRecordedEdits(edits);
        plugin.setSelectedCount(5);
        plugin.setVisualSelectedCount(5);
        plugin.writeNow();
        tracked.poll();
        sim.settle();
    }
};

void idlePoll(benchmark::State& state) {
    Fixture fixture;
    auto& tracked = fixture.tracked;
    if (!tracked.available || tracked.recordedEntries->size() != 200) state.SkipWithError("the record should be available");
    for (auto _ : state) tracked.poll();
    state.counters["entries"] = static_cast<double>(tracked.recordedEntries->size());
}
BENCHMARK(idlePoll)->Unit(benchmark::kMicrosecond);

void pollAfterARound(benchmark::State& state) {
    Fixture fixture;
    auto& tracked = fixture.tracked;
    auto& clock = fixture.sim.clock();
    const double start = clock.now();
    bool odd = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Another heartbeat each round: the wall clock goes back and forth by a millisecond.
        odd = !odd;
        clock.setNow(start + (odd ? 0.001 : 0.002));
        fixture.plugin.writeNow();
        state.ResumeTiming();
        tracked.poll();
    }
    if (!tracked.available || tracked.recordedEntries->size() != 200) state.SkipWithError("the record should be available");
}
BENCHMARK(pollAfterARound)->Unit(benchmark::kMicrosecond);

void visualTick(benchmark::State& state) {
    Fixture fixture;
    auto& tracked = fixture.tracked;
    for (auto _ : state) tracked.visualTick();
    if (tracked.visualState->selected != 5) state.SkipWithError("the visual selection should count");
}
BENCHMARK(visualTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
