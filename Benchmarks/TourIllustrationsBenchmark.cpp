// Budget, offscreen on the main thread: one frame of the heaviest tour pictures (the copy scene,
// the auto-exposure scene and the white-balance quick edit) drawn at scale 2 ≤ 5 ms each (they
// redraw up to 20 times a second); TourBodyText::build of the longest card body with the glyph
// cache warm ≤ 50 µs.
#include "Kestrune/Tour/TourBodyText.hpp"
#include "Kestrune/Tour/TourIllustration.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void drawFrames(benchmark::State& state, FirstStartTour::Picture picture) {
    SimulatedPlatform sim;
    const TourScene scene = TourIllustration::scene(picture);
    QImage image(288 * 2, 124 * 2, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        TourIllustration::paintFrame(painter, scene, t, 1);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        // Every moment of the story in turn, as the running picture draws them.
        t += 0.05;
        if (t > scene.duration) t = 0;
    }
}

void BM_CopySceneFrame(benchmark::State& state) { drawFrames(state, FirstStartTour::Picture::copyChanged); }
void BM_AutoExposureSceneFrame(benchmark::State& state) { drawFrames(state, FirstStartTour::Picture::autoExposure); }
void BM_WhiteBalanceQuickSceneFrame(benchmark::State& state) {
    drawFrames(state, FirstStartTour::Picture::quickWhiteBalance);
}
BENCHMARK(BM_CopySceneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoExposureSceneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteBalanceQuickSceneFrame)->Unit(benchmark::kMillisecond);

void BM_LongestBodyBuild(benchmark::State& state) {
    SimulatedPlatform sim;
    // The longest card body of the tour.
    const std::string body =
        "Select the other photos and click {mouse-left} the widget: only the settings you changed here are copied. "
        "Use {go-exclusions-menu:Edit Exclusions…} in the widget menu to choose which edits can be copied.";
    TourBodyText::build(body);  // warms the glyph cache
    for (auto _ : state) benchmark::DoNotOptimize(TourBodyText::build(body).runs.size());
}
BENCHMARK(BM_LongestBodyBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
