// Budget: LightroomLabels::parse of a 1 MB TranslatedStrings.txt ≤ 30 ms.
#include "Kestrune/Observation/LightroomLabels.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace kestrune {
namespace {

// About 1 MB in the shape of Lightroom's tables: a header, comments, blank lines and entries
// with escaped quotes, equals signs and non-ASCII text.
std::string megabyteOfTranslatedStrings() {
    std::string text = "-- TranslatedStrings for the benchmark\n\n";
    for (int i = 0; text.size() < 1'000'000; ++i) {
        if (i % 50 == 0) text += "\n-- Section " + std::to_string(i / 50) + "\n";
        text += "\"$$$/AgDevelop/Benchmark/Area" + std::to_string(i % 97) + "/Entry" + std::to_string(i) +
                "=Schwarzweiß-Mischung \\\"" + std::to_string(i) + "\\\" = Wert für Belichtung\"\r\n";
    }
    return text;
}

void parseMegabyte(benchmark::State& state) {
    const std::string text = megabyteOfTranslatedStrings();
    for (auto _ : state) benchmark::DoNotOptimize(LightroomLabels::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(parseMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
