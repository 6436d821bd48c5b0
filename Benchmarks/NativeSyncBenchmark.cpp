// Budget: one tick of the Synchronize Settings automation over a dialog of 60 option and 30 mask
// checkboxes (two dialog searches, the excluded checkboxes, one press) ≤ 3 ms of our own time,
// Lightroom answering Accessibility at once. The tap callback's native input for a left mouse-down
// with no native sync running (the user's Synchronize check and the Reset button check) ≤ 2 ms, on
// the photo and on Lightroom's Reset button, where a notice is written; percentiles of single
// calls are reported as the counters p50_us and p99_us.
#include "TrackedEditsBenchmarkSession.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace kestrune {
namespace {

struct Fixture : bench::TrackedEditsSession {
    Fixture() {
        plugin.setSelectedCount(3);
        plugin.setRecordedEdits({{"Exposure2012", "Exposure2012", "0.5"}});
        plugin.writeNow();
        tracked.poll();
        sim.settle();
    }
};

void automationTick(benchmark::State& state) {
    Fixture fixture;
    auto& sim = fixture.sim;
    auto& dialog = sim.lightroom().syncDialog();
    std::vector<std::string> masks;
    for (int i = 0; i < 30; ++i) masks.push_back("Mask " + std::to_string(i + 1));
    dialog.setMasks(masks);
    dialog.switches().rechecking = {"Transform"};  // pressed on every tick, checked again by Lightroom
    sim.lightroom().openSyncDialog();
    auto options = dialog.control("Transform")->parent();
    for (int i = 19; i < 60; ++i) {
        options->addChild(AXRole::checkBox)->set(AXAttribute::title, "Option " + std::to_string(i))->set(AXAttribute::value, 1);
    }
    dialog.press("Check All");
    auto& tracked = fixture.tracked;
    tracked.token = "T";
    tracked.syncAll = true;
    tracked.excludedSections = {"Transform"};
    tracked.stage = 2;
    const int before = dialog.checkboxPresses();
    for (auto _ : state) {
        tracked.deadline = sim.clock().uptime() + 60;
        tracked.advanceNative();
    }
    if (tracked.stage != 2 || dialog.checkboxPresses() == before) state.SkipWithError("each tick should press Transform");
    state.counters["checkboxes"] = static_cast<double>(TrackedEditsService::checkboxes(sim.accessibility().elementFor(dialog.dialogNode())).globals.size() +
                                                       masks.size());
}
BENCHMARK(automationTick)->Unit(benchmark::kMicrosecond);

// A left mouse-down through both observers; no press is pending before it.
void mouseDown(benchmark::State& state, bool onReset) {
    Fixture fixture;
    auto& sim = fixture.sim;
    auto& tracked = fixture.tracked;
    const Rect reset = sim.lightroom().resetButtonNode()->frame().value();
    const Point at = onReset ? Point{reset.midX(), reset.midY()} : Point{500, 400};
    const SessionEvent down = SessionEvent::mouse(SessionEventType::leftMouseDown, at);
    std::vector<double> samples;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        tracked.observeNativeInput(down);
        tracked.photoResetInput.observe(SessionEventType::leftMouseDown, down);
        auto ended = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
        state.PauseTiming();
        if (onReset != tracked.photoResetInput.click.has_value()) state.SkipWithError("only a press on Reset is recognised");
        tracked.photoResetInput.click.reset();
        state.ResumeTiming();
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}
// The common case: a click on the photo (hit test, no notice).
void mouseDownOnPhoto(benchmark::State& state) { mouseDown(state, false); }
// On the Reset button: the whole recognition and the "prepare" notice written.
void mouseDownOnReset(benchmark::State& state) { mouseDown(state, true); }
// For reference: the notice's atomic write alone, which the press on Reset includes.
void noticeWrite(benchmark::State& state) {
    Fixture fixture;
    const PhotoResetInput::Click click{"NONCE", "GENERATION", "PHOTO", 1'700'000'000.0, Rect(0, 0, 10, 10)};
    for (auto _ : state) fixture.tracked.photoResetInput.write(click, "prepare");
}
BENCHMARK(mouseDownOnPhoto)->Unit(benchmark::kMicrosecond);
BENCHMARK(mouseDownOnReset)->Unit(benchmark::kMicrosecond);
BENCHMARK(noticeWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
