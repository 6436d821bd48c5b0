// Budget: the widget visibility update with Lightroom eligible (40 windows in the list, 2 displays,
// trace off) ≤ 100 µs, also when the window list changed since the last update (a window of
// another application moved: the list is taken and looked through again); with another
// application in front ≤ 10 µs. It runs on the main thread every 0.25 s and at each activation.
// The cold case runs the eligible update with an unchanged list after the caches were flooded, as
// each timer's update runs after the main thread slept, reported as the counters p50_us and
// p99_us; ≤ 15 µs at p50.
#include "BenchmarkSupport.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/App/WidgetVisibilityRule.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>


namespace kestrune {
namespace {

enum class Caches { warm, flooded };

void update(benchmark::State& state, bool lightroomInFront, bool listChanges = false, Caches caches = Caches::warm) {
    SimulatedPlatform sim;
    auto& windowServer = sim.windowServer();
    windowServer.setScreens({{Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 945), 1, Rect(0, 0, 1512, 982)},
                             {Rect(1512, 0, 2560, 1440), Rect(1512, 0, 2560, 1415), 2, Rect(1512, -458, 2560, 1440)}});
    FrontmostTracker::shared();
    auto& lightroom = sim.lightroom();
    lightroom.install();
    lightroom.start();
    // Lightroom's palettes and another application's windows behind its catalog window, and the widget: 40.
    for (int i = 0; i < 8; ++i) lightroom.openWindow(Rect(40.0 * i, 60, 240, 200), "Palette", i % 2 ? 0 : 3);
    auto other = sim.session().launchApplication(std::string("com.example.editor"), "Editor", false);
    SimulatedWindow moved;
    for (int i = 0; i < 30; ++i) {
        SimulatedWindow window;
        window.ownerPID = other->processIdentifier();
        window.ownerName = "Editor";
        window.bounds = Rect(30.0 * i, 80, 900, 700);
        window.number = windowServer.addWindow(window);
        moved = window;
    }
    windowServer.orderFront(lightroom.mainWindowNumber());
    if (!lightroomInFront) sim.session().activateApplication(other);
    sim.settle();

    KestruneSettingsController settings;
    TrackedEditsService tracked;
    auto rule = std::make_shared<WidgetVisibilityRule>(settings, tracked);
    PanelSettings panelSettings;
    rule->setPanel(sim.platform().panels.makePanel(Rect(1400, 470, 66, 56), panelSettings));
    rule->update();
    sim.settle();  // the catalog read answers
    rule->update();
    if (lightroomInFront && !rule->panel()->isVisible()) state.SkipWithError("the widget should be showing");
    int step = 0;
    if (caches == Caches::flooded) {
        bench::runWithFloodedCaches(state, [&] { rule->update(); });
    } else {
        for (auto _ : state) {
            if (listChanges) {
                moved.bounds = Rect(900.0 + (++step % 2), 80, 900, 700);
                windowServer.updateWindow(moved);
            }
            rule->update();
        }
    }
    state.counters["windows"] = static_cast<double>(windowServer.onScreenWindowList()->size());
}
BENCHMARK_CAPTURE(update, lightroomEligible, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(update, lightroomEligibleListChanged, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(update, otherApplicationInFront, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(update, lightroomEligibleCold, true, false, Caches::flooded)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
