// Budget: one brush writer apply with its read-back — the checks (generation, age, frontmost,
// modifiers, anchor), the write of Lightroom's Size slider and the read of its value — ≤ 100 µs,
// Lightroom answering at once. Timed from the submit to the end of the drain on the writer's queue.
#include "BrushBenchmarkSession.hpp"

#include "Kestrune/Corrections/BrushSizeWriter.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void applyWithReadback(benchmark::State& state) {
    BrushBenchmarkSession session;
    auto& sim = session.sim;
    BrushSizeControl::Trace trace;
    auto app = sim.platform().accessibilityElements.createApplication(sim.lightroom().pid());
    const Rect main = sim.lightroom().mainWindowFrame();
    auto control = BrushSizeControl::discover(app, {Rect(main.maxX() - 300, main.minY() + 40, 300, main.height() - 90)},
                                              LightroomLabels::current(), false, sim.clock().uptime() + 1, trace);
    if (!control) state.SkipWithError("no Size slider");
    BrushSizeWriter writer(false);
    double target = 0.3;
    for (auto _ : state) {
        state.PauseTiming();
        sim.clock().advanceBy(0.3);  // past the read-back interval and the write pace
        target = target > 0.8 ? 0.3 : target + 0.01;
        BrushSizeWriter::Request request{0, sim.lightroom().pid(), session.canvas, main, *control, target, sim.clock().uptime()};
        state.ResumeTiming();
        writer.submit(request);
        sim.queues().pump();
    }
    auto stats = writer.takeStats();
    state.counters["writes"] = static_cast<double>(stats.writes);
    state.counters["maxReadbackGap"] = stats.maxReadbackGap;
}
BENCHMARK(applyWithReadback)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
