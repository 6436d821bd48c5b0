// Budgets: `persist` of a state with 100 queued events (encoded and written whole and atomically)
//          ≤ 2 ms; a tick with nothing due (analytics running, 100 events queued, the next upload
//          not due yet, the connection sampled recently, no pending sync) ≤ 20 µs.
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

constexpr const char* kOrigin = "https://analytics.kestrune.test";

// Analytics running with a full queue; the first upload has failed, so the next waits 30 s.
AnalyticsService& fullQueue(SimulatedPlatform& sim) {
    AnalyticsConfiguration::overrideBuiltInOrigin(std::string(kOrigin));
    Files::writeAtomically(sim.platform().mainBundle.resourcesPath() / "KestruneAnalytics.json",
                           AnalyticsConfiguration{1, "phc_benchmarkProjectToken", kOrigin}.encoded());
    AnalyticsConsent::decide(true, sim.defaults(), sim.clock().now());
    auto& service = AnalyticsService::shared();
    service.start();
    while (service.state().queue().size() < 100) {
        service.action(AnalyticsName::helpOpened, AnalyticsAction::guide, AnalyticsOutcome::none);
    }
    sim.advance(2.5);  // the first upload fails at once (no server answers)
    return service;
}

void persistFullQueue(benchmark::State& state) {
    SimulatedPlatform sim;
    auto& service = fullQueue(sim);
    for (auto _ : state) service.persist();
    if (service.state().queue().size() != 100) state.SkipWithError("the queue is not full");
}
BENCHMARK(persistFullQueue)->Unit(benchmark::kMicrosecond);

void tickWithNothingDue(benchmark::State& state) {
    SimulatedPlatform sim;
    auto& service = fullQueue(sim);
    if (service.uploading() || service.retryAfter() <= sim.clock().uptime()) state.SkipWithError("an upload is due");
    // Time stands still: nothing falls due.
    for (auto _ : state) service.tick();
    if (service.uploading()) state.SkipWithError("a tick started an upload");
}
BENCHMARK(tickWithNothingDue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
