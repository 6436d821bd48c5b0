// Budget: TelemetryService::record with a full journal (50 events, ten of them carrying 32-field
//         unsupported-payload diagnostics), both files written ≤ 3 ms.
// Both files are replaced through a rename. On ext4 a rename over a file whose previous version is
// still being written back waits for that write, so back-to-back records on a busy disk measure the
// disk; the counters give the median and the 99th percentile of single calls beside the mean, and
// running with TMPDIR on a memory file system shows the cost of the work itself.
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Simulator/SimulatedUnsupportedPayload.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace kestrune {
namespace {

double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) return 0;
    auto at = samples.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

void recordWithAFullJournal(benchmark::State& state) {
    SimulatedPlatform sim;
    TelemetryPreference::decide(true, sim.defaults(), sim.clock().now());
    SimulatedUnsupportedPayload payload(sim.home(), sim.clock());
    std::vector<SimulatedUnsupportedPayload::Field> fields;
    for (int i = 0; i < 32; ++i) {
        fields.push_back({"Setting_" + std::string(60, 'k') + std::to_string(i), {"table", 12}, {"number", {}}});
    }
    payload.write(fields);
    auto& service = TelemetryService::shared();
    service.start();
    // Every fifth event carries the diagnostic, so the full journal always holds ten of them.
    std::size_t turn = 0;
    auto code = [&turn] { return turn++ % 5 == 0 ? TelemetryCode::syncUnsupported : TelemetryCode::syncError; };
    for (int i = 0; i < 50; ++i) service.record(code());
    std::vector<double> micros;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        service.record(code());
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["p50_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["journal"] = static_cast<double>(service.journal().events.size());
    state.counters["journalBytes"] = static_cast<double>(std::filesystem::file_size(service.directory() / "journal.json"));
    state.counters["outboxBytes"] = static_cast<double>(std::filesystem::file_size(service.directory() / "outbox.json"));
}
BENCHMARK(recordWithAFullJournal)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
