// Budget: one poll tick of the white-balance companion while a segment runs (status read, client
// heartbeat, probe requests, the "request-tint", "request" and "axis" writes, banner and
// mask-overlay presentation) ≤ 500 µs. Measured as the turn of the virtual run loop that fires the
// poll; the correction module answers between turns (not measured).
#include "CorrectionFeature/CompanionModel.hpp"

#include "BenchmarkSupport.hpp"
#include "CorrectionBenchmarkSession.hpp"

#include <chrono>

namespace kestrune {
namespace {

void pollTick(benchmark::State& state) {
    SimulatedPlatform sim;
    bench::openDevelop(sim);
    auto module = bench::startModule(sim, SimulatedCorrectionModule::Mode::whiteBalance);
    auto model = CompanionModel::make(true);
    model->setEnabled(true);
    sim.advance(0.5);
    sim.eventStream().inject(SessionEvent::keyboard(13, true));
    SessionEvent move = SessionEvent::mouse(SessionEventType::mouseMoved, Point{700, 500});
    move.setDoubleField(SessionEventField::deltaX, 30);
    sim.eventStream().inject(move);
    sim.advance(0.5);
    module->stop();
    std::vector<double> samples;
    std::size_t running = 0;
    for (auto _ : state) {
        state.PauseTiming();
        module->tick();
        sim.queues().pump();
        sim.runLoop().runUntilIdle();
        running += model->gesture().phase() == ScrubGesture::Phase::active ? 1 : 0;
        state.ResumeTiming();
        auto started = std::chrono::steady_clock::now();
        sim.runLoop().advance(CompanionModel::kPollInterval);
        auto ended = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
    }
    bench::reportPercentiles(state, samples);
    state.counters["ticks_with_segment_running"] = static_cast<double>(running);
}
BENCHMARK(pollTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
