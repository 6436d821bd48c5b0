// Budget, offscreen: the exclusions window's first show() (editor over the bundled catalog built,
// sized and placed) ≤ 150 ms; each main-thread step of the preparation cover's show ≤ 5 ms —
// reading Lightroom's main window, choosing the captured window, and building and drawing the panel
// with and without a picture. Scaling the picture (captured at twice the window's 1440 × 900 points)
// runs on the global queue and is reported beside, without a budget of its own.
#include "BenchmarkPaths.hpp"
#include "Kestrune/Sync/SyncExclusionsWindow.hpp"
#include "Kestrune/Sync/SyncPreparationCover.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Simulator/SimulatedScreenCapture.hpp"

#include "BenchmarkSupport.hpp"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

SimulatedPlatform::Options withBundle() {
    SimulatedPlatform::Options options;
    options.bundle = kestrune::bench::applicationExecutable();
    options.bundle = options.bundle.parent_path().parent_path().parent_path();  // …/Kestrune.app
    return options;
}

void BM_ExclusionsWindowFirstShow(benchmark::State& state) {
    SimulatedPlatform sim(withBundle());
    sim.lightroom().install();
    sim.lightroom().start();
    for (auto _ : state) {
        SyncExclusionsWindow window;
        window.show();
        benchmark::DoNotOptimize(window.editor());
        state.PauseTiming();
        window.panel()->close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExclusionsWindowFirstShow)->Unit(benchmark::kMillisecond);

void BM_CoverReadMainWindow(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.lightroom().install();
    sim.lightroom().start();
    const int pid = sim.lightroom().pid();
    if (!SyncPreparationCover::readMainWindow(pid)) state.SkipWithError("no main window");
    for (auto _ : state) benchmark::DoNotOptimize(SyncPreparationCover::readMainWindow(pid));
}
BENCHMARK(BM_CoverReadMainWindow)->Unit(benchmark::kMicrosecond);

void BM_CoverChooseWindow(benchmark::State& state) {
    std::vector<ShareableWindow> windows;
    for (int i = 0; i < 60; ++i) {
        windows.push_back({static_cast<std::uint32_t>(i), 500 + i % 6, i % 3, Rect(0, 0, 300 + 20.0 * i, 900), true});
    }
    for (auto _ : state) benchmark::DoNotOptimize(SyncPreparationCover::closestWindow(windows, 500, Size{1440, 900}));
}
BENCHMARK(BM_CoverChooseWindow)->Unit(benchmark::kMicrosecond);

void BM_CoverPreparePictureOffTheMainThread(benchmark::State& state) {
    const auto picture = SimulatedScreenCapture::likeness(Rect(0, 38, 1440, 900), 2880, 1800);
    for (auto _ : state) benchmark::DoNotOptimize(SyncPreparationCover::preparePicture(picture, Size{1440, 900}, 1.0));
}
BENCHMARK(BM_CoverPreparePictureOffTheMainThread)->Unit(benchmark::kMillisecond);

void coverPanel(benchmark::State& state, bool withPicture) {
    SimulatedPlatform sim;
    const SyncPreparationCover::MainWindow window{Point{0, 38}, Size{1440, 900}};
    std::optional<QImage> picture;
    if (withPicture) {
        picture = SyncPreparationCover::preparePicture(SimulatedScreenCapture::likeness(Rect(0, 38, 1440, 900), 2880, 1800),
                                                       window.size, 1.0);
    }
    for (auto _ : state) {
        QPushButton* button = nullptr;
        auto panel = SyncPreparationCover::makePanel(window, picture, &button);
        panel->show();
        panel->repaint();  // drawn at once when ordered front,
        panel->repaint();  // and again once the watchdog and the observer are in place
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(coverPanel, withoutPicture, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coverPanel, withPicture, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
