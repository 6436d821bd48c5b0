// Budget: parsing a 256 KiB crash report and summarising its crashed thread ≤ 5 ms.
#include "Platform/CrashReport.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "TelemetryNative/NativeCrashRecorder.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

// Builds the report text that parseLargeReport parses and summarises, once and outside the timed
// loop. Images are added until the text reaches 261,944 bytes, 200 short of 256 KiB.
std::string largeReport() {
    CrashReport report;
    report.signalNumber = 11;
    report.signalName = "SIGSEGV";
    report.marketingVersion = "1.4.2";
    report.buildVersion = "310";
    report.executablePath = "/Applications/Kestrune.app/Contents/MacOS/kestrune";
    CrashReport::Thread crashed{true, {}};
    // Frame i lands inside the range given to image i below: for i = 1 the address is
    // 0x7f0000101123, and image 1 spans 0x7f0000100000 to 0x7f0000200000.
    for (std::uint64_t i = 0; i < 128; ++i) crashed.frames.push_back(0x7f0000000000 + i * 0x101000 + 0x123);
    report.threads = {crashed};
    std::string text = report.text();
    for (std::uint64_t i = 0; text.size() < 256 * 1024 - 200; ++i) {
        report.images.push_back({0x7f0000000000 + i * 0x100000, 0x7f0000000000 + (i + 1) * 0x100000,
                                 "0123456789abcdef0123456789abcdef",
                                 "/usr/lib/x86_64-linux-gnu/qt6/plugins/library-" + std::to_string(i) + ".so"});
        // The size is known only from the rendered text, so it is rendered again after each image.
        text = report.text();
    }
    return text;
}

void parseLargeReport(benchmark::State& state) {
    SimulatedPlatform sim;
    const std::string text = largeReport();
    for (auto _ : state) {
        auto report = CrashReport::parse(text);
        if (!report) {
            state.SkipWithError("the report did not parse");
            break;
        }
        // Keeps the compiler from dropping the summary, whose result is otherwise unused.
        benchmark::DoNotOptimize(NativeCrashRecorder::summary(*report));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(parseLargeReport)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
