// Budget: one tick of the input-source controller with nothing to do — the switch off (the
// default), or on with another application in front — ≤ 150 ns; with the switch on and Lightroom
// in front with nothing to restore ≤ 1 µs. The tick runs on the main thread every 0.25 s for the
// life of the application.
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Commands/EnglishInputSourceController.hpp"
#include "Platform/UserDefaults.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace kestrune {
namespace {

enum class Setting { off, onOtherInFront, onLightroomInFront };

void tick(benchmark::State& state, Setting setting) {
    SimulatedPlatform sim;
    FrontmostTracker::shared();
    auto& lightroom = sim.lightroom();
    lightroom.install();
    lightroom.start(true);
    if (setting != Setting::off) sim.defaults().set(EnglishInputSourceController::kEnabledKey, PlistValue(true));
    if (setting == Setting::onOtherInFront) {
        auto other = sim.session().launchApplication(std::string("com.example.editor"), "Editor", false);
        sim.session().activateApplication(other);
    }
    auto& controller = EnglishInputSourceController::shared();
    controller.start();
    sim.advance(1);  // a restore, when Lightroom is in front, settles
    if (setting == Setting::onLightroomInFront && controller.pending()) state.SkipWithError("nothing should be pending");
    for (auto _ : state) controller.tick();
    if ((setting == Setting::onLightroomInFront) == controller.pending()) state.SkipWithError("pending as it should not be");
}
BENCHMARK_CAPTURE(tick, switchedOff, Setting::off);
BENCHMARK_CAPTURE(tick, otherApplicationInFront, Setting::onOtherInFront);
BENCHMARK_CAPTURE(tick, lightroomInFrontSettled, Setting::onLightroomInFront);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
