// Budget: KeyboardHostContext::read served from its 0.1 s cache ≤ 1 µs;
//         a cold read that loads both plug-in files ≤ 50 µs.
#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

constexpr const char* kGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

void writeRecords(SimulatedPlatform& sim) {
    auto folder = sim.home().pluginExchange();
    Files::createDirectory(folder);
    Files::writeAtomically(folder / LightroomPlugin::kGenerationFile, std::string(kGeneration) + "\n");
    Files::writeAtomically(folder / LightroomPlugin::kKeyboardContextFile,
                           std::string("keyboard-context-v1\n") + kGeneration + "\n1799999999.500\ndevelop\nmasking");
}

void cachedRead(benchmark::State& state) {
    SimulatedPlatform sim;
    writeRecords(sim);
    KeyboardHostContext::read(4.0);
    for (auto _ : state) benchmark::DoNotOptimize(KeyboardHostContext::read(4.0));
}
BENCHMARK(cachedRead);

void coldRead(benchmark::State& state) {
    SimulatedPlatform sim;
    writeRecords(sim);
    for (auto _ : state) {
        // Past the cache's lifetime every read loads both files again.
        sim.clock().advanceBy(0.2);
        benchmark::DoNotOptimize(KeyboardHostContext::read(1e9));
    }
}
BENCHMARK(coldRead);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
