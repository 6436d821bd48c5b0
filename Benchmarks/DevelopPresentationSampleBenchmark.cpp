// Budget: one steady-state sample of the Develop presentation reader (the Reset button already
// found, the plug-in's files unchanged since the last sample) ≤ 20 µs from the request to the
// answer on the main thread: the context test twice and one attribute read. Asked up to 25 times a
// second while Lightroom is in front (here every 0.05 s). Reports p50_us and p99_us of single samples.
#include "BenchmarkSupport.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Observation/NativeDevelopPresentationReader.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <chrono>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

void steadySample(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.session().setTrusted(true, false);
    FrontmostTracker::shared();
    sim.lightroom().install();
    sim.lightroom().setModule("develop");
    sim.lightroom().start();
    SimulatedLightroomPlugin plugin(sim.lightroom(), sim.home(), sim.runLoop(), sim.clock());
    plugin.start(0.5);
    auto reader = NativeDevelopPresentationReader::create();
    int answers = 0;
    auto last = NativeDevelopPresentationSample::State::unknown;
    reader->didSample = [&](const NativeDevelopPresentationSample& sample) {
        ++answers;
        last = sample.state;
    };
    // The first samples find the button.
    for (int i = 0; i < 4; ++i) {
        reader->request(plugin.owner(), plugin.generation());
        sim.settle();
        sim.advance(0.05);
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const int before = answers;
        const auto started = std::chrono::steady_clock::now();
        reader->request(plugin.owner(), plugin.generation());
        sim.settle();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        if (answers != before + 1 || last != NativeDevelopPresentationSample::State::enabled) {
            state.SkipWithError("every request should be answered: enabled");
            break;
        }
        state.PauseTiming();
        sim.advance(0.05);
        state.ResumeTiming();
    }
    bench::reportPercentiles(state, samples);
}
BENCHMARK(steadySample)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
