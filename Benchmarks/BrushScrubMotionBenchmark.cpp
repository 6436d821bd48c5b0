// Budget: a mouse move through the shared tap during a running brush size scrub (the hub, the
// scrub's filter, the pointer held by a warp, the next target handed to the writer, the banner
// scheduled) ≤ 20 µs at the 50th percentile and ≤ 100 µs at the 99th. Percentiles of single calls
// are reported as the counters p50_us and p99_us; the writer's writes run between the timed calls.
#include "BrushBenchmarkSession.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

namespace kestrune {
namespace {

void mouseMovedDuringAScrub(benchmark::State& state) {
    BrushBenchmarkSession session;
    if (!session.key(6, true)) state.SkipWithError("the press was not claimed");
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    double direction = 1;
    int moves = 0;
    for (auto _ : state) {
        SessionEvent event = SessionEvent::mouse(SessionEventType::mouseMoved,
                                                 Point{session.canvas.x + 2 * direction, session.canvas.y});
        event.setDoubleField(SessionEventField::deltaX, 2 * direction);
        event.setTimestamp(static_cast<std::uint64_t>(session.sim.clock().uptime() * 1e9));
        auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(session.monitor->tapCallback(SessionEventType::mouseMoved, event));
        auto ended = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
        if (++moves % 20 == 0) {
            // The slider's range ends are never reached: the direction turns every 20 moves.
            direction = -direction;
            state.PauseTiming();
            session.advance(0.02);  // the writer writes, the banner follows, the canvas is checked again
            state.ResumeTiming();
        }
    }
    bench::reportPercentiles(state, samples);
    state.counters["writes"] = static_cast<double>(session.sim.lightroom().brushPanel().writes().size());
    state.counters["running"] = BrushSizeScrubController::shared().isRunning() ? 1 : 0;
}
BENCHMARK(mouseMovedDuringAScrub)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
