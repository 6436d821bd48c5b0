// Budget: one refresh tick of both brush scrubs (size, then feather) with nothing to do — the
// scrubs switched off while Lightroom is in front (the everyday idle session), or switched on with
// another application in front — ≤ 2 µs for the pair. The two ticks run on the main thread every
// 0.15 s for the life of the application, so they are most of what the scrubs cost while no brush
// is used. The cold case runs the same pair after the caches were flooded, as each tick runs after
// the main thread slept, reported as the counters p50_us and p99_us; ≤ 20 µs at p50.
#include "BenchmarkSupport.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace kestrune {
namespace {

enum class Idle { switchedOff, lightroomBehind };

struct Session {
    explicit Session(Idle idle) {
        sim.session().setTrusted(true, false);
        FrontmostTracker::shared();
        auto& lightroom = sim.lightroom();
        lightroom.install();
        lightroom.setModule("develop");
        lightroom.setTool("masking");
        lightroom.start(true);
        if (idle == Idle::lightroomBehind) {
            sim.defaults().set("brushSizeScrubEnabled", PlistValue(true));
            sim.defaults().set("brushFeatherScrubEnabled", PlistValue(true));
            auto other = sim.session().launchApplication(std::string("com.example.editor"), "Editor", false);
            sim.session().activateApplication(other);
        }
        BrushSizeScrubController::shared().start();
        BrushSizeScrubController::feather().start();
        sim.advance(0.5);
        sim.settle();
    }
    SimulatedPlatform sim;
};

void tickPair() {
    BrushSizeScrubController::shared().refresh();
    BrushSizeScrubController::feather().refresh();
}

void refreshWhileIdle(benchmark::State& state, Idle idle) {
    Session session(idle);
    const auto pending = session.sim.queues().pendingCount();
    for (auto _ : state) tickPair();
    if (session.sim.queues().pendingCount() != pending) state.SkipWithError("an idle tick should start no job");
}
BENCHMARK_CAPTURE(refreshWhileIdle, switchedOff, Idle::switchedOff);
BENCHMARK_CAPTURE(refreshWhileIdle, lightroomBehind, Idle::lightroomBehind);

void refreshWhileIdleCold(benchmark::State& state) {
    Session session(Idle::switchedOff);
    bench::runWithFloodedCaches(state, tickPair);
}
BENCHMARK(refreshWhileIdleCold)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
