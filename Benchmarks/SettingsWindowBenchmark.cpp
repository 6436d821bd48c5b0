// Budget, offscreen: from the first show() of the settings window to the first paint of its
// Shortcuts page (the shortcut editor over the full command catalog) ≤ 300 ms; a later show() ≤ 30 ms;
// switching to a page already built ≤ 16 ms; one 2 s status refresh on a status tab (trust,
// connection capture, comparisons) on the main thread ≤ 6 ms; one focus-trace write with a
// 64,000-byte file ≤ 1 ms.
#include "BenchmarkPaths.hpp"
#include "BenchmarkSupport.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPage.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

// Times the settings window on a simulated platform: first and later shows, page switches and
// status refreshes, plus one trace write that needs no window. The platform is made and prepared
// before the controller, and being declared first it also outlives it. Pauses keep setup and
// settling out of the figures. The bundle path is found by climbing three levels from the
// executable, through MacOS and Contents to the application folder.
SimulatedPlatform::Options withBundle() {
    SimulatedPlatform::Options options;
    options.bundle = kestrune::bench::applicationExecutable();
    options.bundle = options.bundle.parent_path().parent_path().parent_path();  // …/Kestrune.app
    return options;
}

// Must run before show(): the stored last page is what should open the window on Shortcuts, the
// page the first benchmark checks for.
void prepare(SimulatedPlatform& sim) {
    sim.lightroom().install();
    sim.lightroom().start();
    sim.defaults().set("setupCompleted", true);
    sim.defaults().set("settingsLastPage", "shortcuts");
    sim.settle();
}

void BM_FirstShowToShortcutsPaint(benchmark::State& state) {
    double commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new platform and controller in each pass, so that each show() is a first one and
        // builds its page again.
        auto sim = std::make_unique<SimulatedPlatform>(withBundle());
        prepare(*sim);
        state.ResumeTiming();
        KestruneSettingsController controller;
        controller.show();
        // grab() lays out and draws the window at once, without waiting for the event loop, so the
        // first paint falls inside the timed part.
        QImage frame = controller.window()->grab().toImage();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        // The cast gives null for a page of another type or one not built, and the run then
        // reports an error instead of a time for the wrong page.
        if (auto* page = dynamic_cast<ShortcutEditorPage*>(controller.view()->tabs()->pageView(0))) {
            commands = page->model().catalog->size();
        } else {
            state.SkipWithError("the Shortcuts page should be built");
        }
        controller.window()->orderOut();
        state.ResumeTiming();
    }
    state.counters["commands"] = commands;
}
BENCHMARK(BM_FirstShowToShortcutsPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LaterShow(benchmark::State& state) {
    SimulatedPlatform sim(withBundle());
    prepare(sim);
    KestruneSettingsController controller;
    // The first show does the building here, outside the loop; each pass then closes the window
    // untimed and times only its return.
    controller.show();
    sim.settle();
    for (auto _ : state) {
        state.PauseTiming();
        controller.window()->close();
        sim.settle();
        state.ResumeTiming();
        controller.show();
    }
}
BENCHMARK(BM_LaterShow)->Unit(benchmark::kMillisecond);

void BM_SwitchToBuiltPage(benchmark::State& state) {
    SimulatedPlatform sim(withBundle());
    prepare(sim);
    KestruneSettingsController controller;
    controller.show();
    auto& view = *controller.view();
    // Visits both pages so that neither is built while timing, and ends on Shortcuts. The flag
    // therefore starts with the other page, and each select() is a real change.
    view.select("interface");
    view.select("shortcuts");
    sim.settle();
    bool interface = true;
    for (auto _ : state) {
        view.select(interface ? "interface" : "shortcuts");
        interface = !interface;
        // Runs the queued layout and paint events, so they count as part of the switch.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SwitchToBuiltPage)->Unit(benchmark::kMillisecond);

void BM_StatusRefresh(benchmark::State& state) {
    SimulatedPlatform sim(withBundle());
    prepare(sim);
    KestruneSettingsController controller;
    controller.show();
    auto& view = *controller.view();
    view.select("general");
    sim.settle();
    for (auto _ : state) {
        view.updateStatus();
        state.PauseTiming();
        sim.settle();  // the login item's answer
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatusRefresh)->Unit(benchmark::kMillisecond);

void BM_TraceWriteWithAFullFile(benchmark::State& state) {
    SimulatedPlatform sim;
    const auto path = KestruneSettingsController::traceFile();
    // 63,880 bytes plus the 86 of the line make 63,966, so the append ends just under 64,000.
    const std::string full(64000 - 120, 'x');
    const std::string line = "2026-12-16 21:00:00 +0000 active=true front=com.adobe.LightroomClassicCC7 show before\n";
    for (auto _ : state) {
        state.PauseTiming();
        // Written afresh in each pass: left to grow, the file would reach 64,052 bytes on the
        // second append. Mode 0600 lets only the owner read and write it.
        Files::writeAtomically(path, full, 0600);
        state.ResumeTiming();
        Files::appendToTrace(path, line, KestruneSettingsController::kTraceRestartAbove, true);
    }
}
BENCHMARK(BM_TraceWriteWithAFullFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
