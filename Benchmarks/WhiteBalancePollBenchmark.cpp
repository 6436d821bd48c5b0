// Budget: one poll tick of the white-balance companion while a segment runs (status read, client
// heartbeat, probe requests, the "request-tint", "request" and "axis" writes, banner and
// mask-overlay presentation) ≤ 500 µs. Measured as the turn of the virtual run loop that fires the
// poll; the correction module answers between turns (not measured).
// Budget: one poll of the switched-on white-balance companion while nothing is held (status read,
// the "axis" and "client" heartbeat writes, probe requests, presentation), which runs ten times a
// second all day while Lightroom is in front: ≤ 60 µs. The same poll with Lightroom in German, whose
// translation table (about 1 MB here) goes with every readiness request: ≤ 60 µs as well. The
// same poll while the module writes a record only before every third one, as it does live: ≤ 50 µs.
#include "CorrectionFeature/CompanionModel.hpp"

#include "BenchmarkSupport.hpp"
#include "CorrectionBenchmarkSession.hpp"
#include "Platform/Files.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace kestrune {
namespace {

// Turns of the virtual run loop of `interval` each, timed; between them (not timed) the module
// answers (before every `moduleEvery`-th turn) and the probes' samples arrive. The counter says on
// how many turns `counted` held.
void measureTurns(benchmark::State& state, SimulatedPlatform& sim, SimulatedCorrectionModule& module, double interval,
                  const char* counter, const std::function<bool()>& counted, int moduleEvery = 1) {
    std::vector<double> samples;
    std::size_t turns = 0;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (turn++ % moduleEvery == 0) module.tick();
        sim.queues().pump();
        sim.runLoop().runUntilIdle();
        turns += counted() ? 1 : 0;
        state.ResumeTiming();
        auto started = std::chrono::steady_clock::now();
        sim.runLoop().advance(interval);
        auto ended = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
    }
    bench::reportPercentiles(state, samples);
    state.counters[counter] = static_cast<double>(turns);
}

// The white-balance companion switched on beside its module, Lightroom in front in Develop
// (`prepare` runs once Lightroom runs, before the companion exists).
std::pair<std::unique_ptr<SimulatedCorrectionModule>, std::shared_ptr<CompanionModel>> switchedOn(
    SimulatedPlatform& sim, const std::function<void()>& prepare = {}) {
    bench::openDevelop(sim);
    if (prepare) prepare();
    auto module = bench::startModule(sim, SimulatedCorrectionModule::Mode::whiteBalance);
    auto model = CompanionModel::make(true);
    model->setEnabled(true);
    sim.advance(0.5);
    return {std::move(module), std::move(model)};
}

void pollTick(benchmark::State& state) {
    SimulatedPlatform sim;
    auto session = switchedOn(sim);
    auto& module = session.first;
    auto& model = session.second;
    sim.eventStream().inject(SessionEvent::keyboard(13, true));
    SessionEvent move = SessionEvent::mouse(SessionEventType::mouseMoved, Point{700, 500});
    move.setDoubleField(SessionEventField::deltaX, 30);
    sim.eventStream().inject(move);
    sim.advance(0.5);
    module->stop();
    measureTurns(state, sim, *module, CompanionModel::kPollInterval, "ticks_with_segment_running",
                 [&] { return model->gesture().phase() == ScrubGesture::Phase::active; });
}
BENCHMARK(pollTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Idle polls of the companion switched on as `switchedOn` does, `prepare` given to it, the module
// answering before every `moduleEvery`-th poll.
void measureIdlePolls(benchmark::State& state, const std::function<void(SimulatedPlatform&)>& prepare, int moduleEvery = 1) {
    SimulatedPlatform sim;
    auto session = switchedOn(sim, [&] {
        if (prepare) prepare(sim);
    });
    auto& module = session.first;
    auto& model = session.second;
    module->stop();
    measureTurns(state, sim, *module, CompanionModel::kIdleSpacing, "polls_with_a_ready_record",
                 [&] { return model->currentStatus() && !model->hold().held(); }, moduleEvery);
}

void idlePollTick(benchmark::State& state) { measureIdlePolls(state, {}); }
BENCHMARK(idlePollTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// As in a live session, where the module writes a new record about every third idle poll: two
// polls of three find the mode folder as it was.
void idlePollTickBetweenRecords(benchmark::State& state) { measureIdlePolls(state, {}, 3); }
BENCHMARK(idlePollTickBetweenRecords)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void idlePollTickInGerman(benchmark::State& state) {
    measureIdlePolls(state, [](SimulatedPlatform& sim) {
        sim.lightroom().setAppleLanguages(std::vector<std::string>{"de"});
        // The simulated table's own labels, then about 1 MB of further entries in Lightroom's shape.
        std::string table = Files::readRegularFile(sim.lightroom().translatedStringsPath("de"), 1u << 20).value_or("");
        for (int i = 0; table.size() < 1'000'000; ++i) {
            table += "\"$$$/AgDevelop/Benchmark/Area" + std::to_string(i % 97) + "/Entry" + std::to_string(i) +
                     "=Schwarzwei\u00df-Mischung " + std::to_string(i) + " f\u00fcr Belichtung\"\n";
        }
        sim.lightroom().writeTranslatedStrings("de", table);
    });
}
BENCHMARK(idlePollTickInGerman)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
