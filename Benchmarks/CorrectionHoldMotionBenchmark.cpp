// Budget: a mouse move through the exposure companion's tap and through the crop companion's tap
// while their hold runs (the pointer pinned, the segment or session running, the cursor hold
// holding) ≤ 20 µs at the 50th percentile and ≤ 100 µs at the 99th. Percentiles of single calls are
// reported as the counters p50_us and p99_us, and per companion.
#include "CorrectionFeature/CompanionModel.hpp"
#include "CorrectionFeature/CropCompanionModel.hpp"

#include "BenchmarkSupport.hpp"
#include "CorrectionBenchmarkSession.hpp"

#include <chrono>

namespace kestrune {
namespace {

void holdMotion(benchmark::State& state) {
    SimulatedPlatform sim;
    bench::openDevelop(sim);
    auto exposureModule = bench::startModule(sim, SimulatedCorrectionModule::Mode::exposure);
    auto cropModule = bench::startModule(sim, SimulatedCorrectionModule::Mode::crop);
    auto exposure = CompanionModel::make(false);
    auto crop = CropCompanionModel::make();
    exposure->setEnabled(true);
    crop->setEnabled(true);
    sim.advance(0.5);

    auto press = [&](std::uint16_t key) {
        sim.eventStream().inject(SessionEvent::keyboard(key, true));
        sim.advance(0.5);
    };
    std::vector<double> exposureSamples;
    std::vector<double> cropSamples;
    auto measure = [](auto& model, std::vector<double>& samples) {
        SessionEvent move = SessionEvent::mouse(SessionEventType::mouseMoved, Point{700, 500});
        move.setDoubleField(SessionEventField::deltaX, 1);
        move.setDoubleField(SessionEventField::deltaY, 1);
        auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(model->handle(SessionEventType::mouseMoved, move));
        auto ended = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
    };
    press(13);
    const bool exposureRunning = exposure->gesture().phase() == ScrubGesture::Phase::active;
    for (auto _ : state) measure(exposure, exposureSamples);
    sim.eventStream().inject(SessionEvent::keyboard(13, false));
    sim.advance(0.3);
    press(7);
    sim.advance(0.3);
    const bool cropRunning = !crop->session().empty();
    for (std::size_t i = 0; i < exposureSamples.size(); ++i) measure(crop, cropSamples);
    std::vector<double> all = exposureSamples;
    all.insert(all.end(), cropSamples.begin(), cropSamples.end());
    bench::reportPercentiles(state, all);
    bench::reportPercentiles(state, exposureSamples, "exposure_");
    bench::reportPercentiles(state, cropSamples, "crop_");
    state.counters["segment_running"] = exposureRunning && cropRunning ? 1 : 0;
}
BENCHMARK(holdMotion)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
