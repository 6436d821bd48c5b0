// Budget: reading a Boolean and a data value from user defaults is served from memory,
// at most 1 µs each (the key path reads settings on every event).
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void prepare(UserDefaults& defaults) {
    for (int i = 0; i < 200; ++i) defaults.set("setting." + std::to_string(i), i);
    defaults.set("commandAutoSyncEnabled", true);
    defaults.set("keyboard.assignments.v2", PlistValue::Data(16 * 1024, 0x41));
    defaults.registerDefaults({{"syncExcludeCrop", true}});
}

void BM_ReadBoolean(benchmark::State& state) {
    SimulatedPlatform sim;
    prepare(sim.defaults());
    for (auto _ : state) benchmark::DoNotOptimize(sim.defaults().boolean("commandAutoSyncEnabled"));
}
BENCHMARK(BM_ReadBoolean);

void BM_ReadAbsentBooleanFromRegistration(benchmark::State& state) {
    SimulatedPlatform sim;
    prepare(sim.defaults());
    for (auto _ : state) benchmark::DoNotOptimize(sim.defaults().boolean("syncExcludeCrop"));
}
BENCHMARK(BM_ReadAbsentBooleanFromRegistration);

void BM_ReadData16KiB(benchmark::State& state) {
    SimulatedPlatform sim;
    prepare(sim.defaults());
    for (auto _ : state) benchmark::DoNotOptimize(sim.defaults().data("keyboard.assignments.v2"));
}
BENCHMARK(BM_ReadData16KiB);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
