// Budget: a scan of a ~1,000-item menu tree of the simulated Lightroom (no latency) ≤ 30 ms;
// a scan's completion (merge into 2,000 saved entries, sort, store, index) ≤ 20 ms.
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuReader.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

void scanOfAThousandItems(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.lightroom().install();
    sim.lightroom().setModule("develop");
    // The filler is set before the start and comes on top of the simulated menus' other items; the
    // items counter reports the total actually reached.
    sim.lightroom().menus().switches().fillerItems = 920;
    sim.lightroom().start(true);
    const int pid = sim.lightroom().pid();
    std::size_t entries = 0;
    for (auto _ : state) {
        auto scan = NativeKeyboardMenuReader::scan(pid);
        // Overwritten in each round, so the counter shows the last scan's entries, which can be
        // compared with the item count of the simulated menus.
        entries = scan.entries.size();
        benchmark::DoNotOptimize(scan);
    }
    state.counters["items"] = static_cast<double>(sim.lightroom().menus().itemCount());
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(scanOfAThousandItems)->Unit(benchmark::kMillisecond);

// The path depends only on the menu name and i + offset, so two lists overlap where these sums
// coincide. For example, sum 1500 gives "Menu 4" and "Command 1500..." in either list.
std::vector<NativeKeyboardMenuEntry> entries(const std::string& menu, int count, int offset) {
    std::vector<NativeKeyboardMenuEntry> list;
    for (int i = 0; i < count; ++i) {
        NativeKeyboardMenuEntry entry;
        entry.path = {menu + " " + std::to_string((i + offset) % 17), "Command " + std::to_string(i + offset) + "..."};
        entry.shortcut = RecordedShortcut{static_cast<std::uint16_t>(i % 50), RecordedShortcut::kCommand, "K"};
        list.push_back(std::move(entry));
    }
    return list;
}

void scanCompletion(benchmark::State& state) {
    SimulatedPlatform sim;
    // 2,000 saved entries; the scan brings 1,000, half of them already saved.
    const auto saved = entries("Menu", 2000, 0);
    // Covers commands 1500 to 2499, so 1500 to 1999 are also in the saved list. As 1500 is a
    // multiple of 50, these shared entries carry the same key codes in both lists.
    const auto scanned = entries("Menu", 1000, 1500);
    for (auto _ : state) {
        // Starts from the same saved list in each round, not from the previous result, so the
        // merge's input does not grow with the iterations.
        auto merged = NativeKeyboardMenuCatalog::merged(saved, scanned);
        NativeKeyboardMenuCatalog::store(merged, sim.defaults());
        // The index is built from the scanned entries alone, not from the merged list.
        benchmark::DoNotOptimize(NativeKeyboardMenuMatching::Index(scanned));
    }
}
BENCHMARK(scanCompletion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
