// Budget: one tick of the relative loop (every 0.025 s on the main thread) ≤ 20 µs while nothing
// is held and ≤ 200 µs while Control is held over Lightroom (the armed gesture showing its text,
// and a drag reading the plug-in's preview). Reports p50_us and p99_us of single ticks.
#include "BenchmarkSupport.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Simulator/SimulatedRelativePlugin.hpp"

#include <chrono>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;

// Lightroom in front in Develop with three photos selected, Auto Sync off, the plug-in's relative
// side answering; the monitor started.
struct Fixture {
    Fixture() {
        sim.session().setTrusted(true, false);
        FrontmostTracker::shared();
        sim.lightroom().install();
        sim.lightroom().setModule("develop");
        sim.lightroom().start(true);
        sim.lightroom().setAutoSync(false);
        Files::createDirectory(sim.home().pluginExchange());
        Files::writeAtomically(sim.home().pluginExchange() / "Kestrune.selection", "3");
        relative = std::make_unique<SimulatedRelativePlugin>(sim.home(), sim.runLoop());
        monitor = ShiftClickSyncMonitor::make(service, tracked);
        monitor->start();
        sim.advance(0.3);
    }
    void modifiers(std::uint64_t flags) {
        SessionEvent event(Type::flagsChanged);
        event.setFlags(flags);
        sim.eventStream().inject(event);
        sim.advance(0.2);
    }
    void mouse(std::uint32_t type, double y) {
        SessionEvent event = SessionEvent::mouse(type, Point{400, y});
        event.setFlags(Flags::control);
        sim.eventStream().inject(event);
    }
    // Ticks between 0.025 s steps of virtual time (the loop's own ticks run in those steps).
    void measure(benchmark::State& state) {
        std::vector<double> samples;
        for (auto _ : state) {
            state.PauseTiming();
            sim.advance(ShiftClickSyncMonitor::kRelativeInterval);
            state.ResumeTiming();
            const auto started = std::chrono::steady_clock::now();
            monitor->updateRelativeMode();
            samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        }
        bench::reportPercentiles(state, samples);
    }

    SimulatedPlatform sim;
    LightroomMenuService service;
    TrackedEditsService tracked;
    std::unique_ptr<SimulatedRelativePlugin> relative;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
};

void idleTick(benchmark::State& state) {
    Fixture fixture;
    fixture.measure(state);
}
BENCHMARK(idleTick)->Unit(benchmark::kMicrosecond);

void heldTickArmed(benchmark::State& state) {
    Fixture fixture;
    fixture.modifiers(Flags::control);
    if (fixture.monitor->relativeState != "ready") state.SkipWithError("the gesture should be armed");
    fixture.measure(state);
}
BENCHMARK(heldTickArmed)->Unit(benchmark::kMicrosecond);

void heldTickDragging(benchmark::State& state) {
    Fixture fixture;
    fixture.modifiers(Flags::control);
    fixture.mouse(Type::leftMouseDown, 400);
    fixture.mouse(Type::leftMouseDragged, 410);
    fixture.sim.advance(0.1);
    if (!fixture.monitor->relativeParameter || !fixture.monitor->relativeHint.value) {
        state.SkipWithError("a drag with its preview should be running");
    }
    fixture.measure(state);
}
BENCHMARK(heldTickDragging)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS();
