// Budget: encoding a batch of 20 analytics events (every optional value present) ≤ 200 µs.
#include "AnalyticsCore/PostHogAnalyticsPayload.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

// Builds twenty events once, outside the timed loop, then times only turning that same batch into
// a request body, reporting the body's size beside the time.
void encodeTwenty(benchmark::State& state) {
    SimulatedPlatform sim;
    AnalyticsConfiguration configuration{1, "phc_benchmarkProjectToken", AnalyticsConfiguration::builtInOrigin()};
    AnalyticsEnvironment environment("1.4.2", "1.4", "14.1", "de", AnalyticsCohort::previouslyConfigured, false, {15, 3, 0});
    std::vector<AnalyticsEvent> events;
    // The last argument runs from 1.8e9 to 1.8e9 + 19, so no two events share it.
    for (int i = 0; i < 20; ++i) {
        events.emplace_back(AnalyticsName::syncResult, Uuid::random(), Uuid::random(), environment, AnalyticsStep::ready,
                            AnalyticsOutcome::partial, AnalyticsAction::allSync, 12.5, 1.8e9 + i);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto body = PostHogAnalyticsPayload::encode(events, configuration);
        if (!std::holds_alternative<std::string>(body)) {
            state.SkipWithError("the batch was refused");
            // SkipWithError does not leave a range-for loop by itself; without the break, std::get
            // below would throw on the refused result.
            break;
        }
        bytes = std::get<std::string>(body).size();
        benchmark::DoNotOptimize(bytes);
    }
    // Stays 0 when the first encode is refused.
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(encodeTwenty)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
