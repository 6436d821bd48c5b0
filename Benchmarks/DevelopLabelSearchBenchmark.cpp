// Budget: the Develop caption search for a click (`labelHit`, Accessibility answering at once)
// ≤ 3 ms; a hover lookup (the search and the highlight shown, moved or hidden) ≤ 2 ms; a
// mouse-moved event through the shared tap's consumers ≤ 5 µs. All run in the event path, so all
// report p50_us and p99_us.
#include "BenchmarkSupport.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kestrune {
namespace {

// Lightroom in front with its Develop panels in the right panel window; the monitor's tap installed.
struct Fixture {
    Fixture() {
        sim.session().setTrusted(true, false);
        FrontmostTracker::shared();
        sim.lightroom().install();
        sim.lightroom().setModule("develop");
        sim.lightroom().start(true);
        sim.lightroom().developLabels().show();
        tracked.developModuleAvailable = true;
        monitor = ShiftClickSyncMonitor::make(service, tracked);
        monitor->start();
    }
    Point on(const char* key, int occurrence = 0) {
        auto& panels = sim.lightroom().developLabels();
        auto ink = panels.ink(panels.text(key, occurrence));
        return ink ? Point{ink->midX(), ink->midY()} : Point{};
    }
    SimulatedPlatform sim;
    LightroomMenuService service;
    TrackedEditsService tracked;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
};

void labelHitForAClick(benchmark::State& state) {
    Fixture fixture;
    // A caption near the top, one found by its section far below, the wrapped one (no target)
    // and an empty spot of the panel.
    const std::vector<Point> points = {fixture.on("AgCameraRawUI/Exposure"),
                                       fixture.on("AgDevelop/CameraRawPanel/LensCorrection/LensMake"),
                                       fixture.on("AgDevelop/CameraRawPanel/Effects/PostCrop"),
                                       Point{fixture.on("AgCameraRawUI/Exposure").x + 200, fixture.on("AgCameraRawUI/Exposure").y}};
    if (!fixture.monitor->labelHit(points[1])) state.SkipWithError("the section caption should be found");
    std::vector<double> samples;
    for (auto _ : state) {
        for (const auto& point : points) {
            auto started = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(fixture.monitor->labelHit(point));
            samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        }
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(labelHitForAClick)->Unit(benchmark::kMicrosecond);

// The pointer moving over captions, between them and off the panel, past the short re-check of a
// highlight still under it (virtual time steps 0.06 s between lookups).
void hoverLookup(benchmark::State& state) {
    Fixture fixture;
    const Point exposure = fixture.on("AgCameraRawUI/Exposure");
    const std::vector<Point> points = {exposure, fixture.on("AgDevelop/CameraRawPanel/LensCorrection/LensMake"),
                                       Point{exposure.x + 200, exposure.y}, fixture.on("AgCameraRawUI/Contrast")};
    fixture.sim.windowServer().setPointerLocation(exposure);
    fixture.monitor->updateHighlight(exposure);
    if (!fixture.monitor->highlightPanel || !fixture.monitor->highlightPanel->isVisible()) {
        state.SkipWithError("the caption should be highlighted");
    }
    std::vector<double> samples;
    for (auto _ : state) {
        for (const auto& point : points) {
            state.PauseTiming();
            fixture.sim.advance(0.06);
            fixture.sim.windowServer().setPointerLocation(point);
            state.ResumeTiming();
            auto started = std::chrono::steady_clock::now();
            fixture.monitor->updateHighlight(point);
            samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        }
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(hoverLookup)->Unit(benchmark::kMicrosecond);

void mouseMovedThroughTheTap(benchmark::State& state) {
    Fixture fixture;
    std::vector<double> samples;
    double x = 1200;
    for (auto _ : state) {
        SessionEvent event = SessionEvent::mouse(SessionEventType::mouseMoved, Point{x, 300});
        x = x > 1400 ? 1200 : x + 1;
        auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fixture.monitor->tapCallback(SessionEventType::mouseMoved, event));
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(mouseMovedThroughTheTap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS();
