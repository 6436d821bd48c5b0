// Budget: LightroomInputFocus::query on a simulated Lightroom that answers at once ≤ 20 µs.
#include "Kestrune/Observation/LightroomInputFocus.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void query(benchmark::State& state, LightroomFocus focus, int depth) {
    SimulatedPlatform sim;
    sim.lightroom().install();
    sim.lightroom().start();
    sim.lightroom().setFocus(focus, depth);
    int pid = sim.lightroom().pid();
    for (auto _ : state) benchmark::DoNotOptimize(LightroomInputFocus::query(pid));
}
// The usual answer: the photo area of the main window, allowed after reading the window.
BENCHMARK_CAPTURE(query, photoArea, LightroomFocus::canvas, 0);
// A text field blocks at once.
BENCHMARK_CAPTURE(query, textField, LightroomFocus::textField, 0);
// The longest walk: seven levels below the window.
BENCHMARK_CAPTURE(query, deepestFocus, LightroomFocus::nested, 7);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
