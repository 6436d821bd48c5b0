// Budget: drawing one frame of the simulated Lightroom's window (960 × 600, Develop with its
// panels, the photo developed and turned, the filmstrip) ≤ 8 ms; a key typed over the window
// (the Qt key event mapped, injected at the head of the tap chain, delivered to Lightroom and
// listed in the window's received events) ≤ 1 ms. Percentiles of single calls are reported as the
// counters p50_us and p99_us.
#include "BenchmarkSupport.hpp"
#include "LiveSession/LightroomWindowInput.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <QKeyEvent>

#include <chrono>

namespace kestrune {
namespace {

struct Session {
    Session() {
        sim.lightroom().install();
        sim.lightroom().start();
        sim.lightroom().setModule("develop");
        sim.lightroom().setSelectedPhotos(2);
        auto& photo = sim.lightroom().develop().current();
        photo.exposure = 0.7;
        photo.temperature = 6500;
        photo.angle = 4;
        window = std::make_unique<SimulatedLightroomWindow>(sim.mac(), sim.runLoop());
        window->resize(960 + 280, 600);
        window->show();
    }
    SimulatedPlatform sim;
    std::unique_ptr<SimulatedLightroomWindow> window;
};

double microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void drawFrame(benchmark::State& state) {
    Session session;
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        QImage frame = session.window->drawCanvas();
        samples.push_back(microsecondsSince(start));
        benchmark::DoNotOptimize(frame.constBits());
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(drawFrame)->Unit(benchmark::kMillisecond);

void keyToLightroom(benchmark::State& state) {
    Session session;
    std::vector<double> samples;
    const std::size_t before = session.sim.eventStream().received(session.sim.lightroom().pid()).size();
    std::size_t keys = 0;
    for (auto _ : state) {
        const bool down = keys % 2 == 0;
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, "w");
        auto start = std::chrono::steady_clock::now();
        QCoreApplication::sendEvent(session.window->canvas(), &event);
        samples.push_back(microsecondsSince(start));
        ++keys;
        if (keys % 4096 == 0) {
            state.PauseTiming();
            session.sim.eventStream().clearRecords();
            state.ResumeTiming();
        }
    }
    if (keys < 4096 && session.sim.eventStream().received(session.sim.lightroom().pid()).size() != before + keys) {
        state.SkipWithError("Lightroom did not receive every key");
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(keyToLightroom)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
