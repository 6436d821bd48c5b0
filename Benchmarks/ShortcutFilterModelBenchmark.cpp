// Budget: ≤ 2 ms for ShortcutFilterModel::apply over 600 rows of the shortcut editor, ordered by
// name and ordered by key (titles compared in the user's locale).

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutFilterModel.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

// Times ShortcutFilterModel::apply on a list of 600 rows, once per sort order. The list holds 550
// command rows, made by cycling through the catalog, which must not be empty, followed by 50 remap
// rows. BM_Apply builds it before the timed loop, so its cost stays out of the result.
std::vector<ShortcutFilterRow> rows() {
    std::vector<ShortcutFilterRow> all;
    const auto& catalog = AdobeKeyboardCatalog::commands();
    for (std::size_t i = 0; all.size() < 550; ++i) {
        const auto& command = catalog[i % catalog.size()];
        ShortcutFilterRow row;
        row.kind = ShortcutFilterRow::Command{command.id};
        // From the second pass through the catalog on, the index is appended to keep titles
        // distinct: with 100 commands, row 100 reuses entry 0 and ends in " 100".
        row.title = command.title + (i >= catalog.size() ? " " + std::to_string(i) : "");
        // Every fourth row has no key; i = 5 gets 65 % 50 = 15.
        if (i % 4 != 3) row.keyCode = static_cast<std::uint16_t>((i * 13) % 50);
        row.modifiers = (i % 3) * RecordedShortcut::kCommand;
        row.modules = command.modules;
        row.customized = i % 5 == 0;
        all.push_back(std::move(row));
    }
    for (int i = 0; i < 50; ++i) {
        ShortcutFilterRow row;
        row.kind = ShortcutFilterRow::Remap{Uuid::random()};
        row.title = "Remap ⌃" + std::to_string(i) + " → ⌘K";
        row.keyCode = static_cast<std::uint16_t>(i % 30);
        row.customized = true;
        all.push_back(std::move(row));
    }
    return all;
}

void BM_Apply(benchmark::State& run) {
    SimulatedPlatform platform;
    auto all = rows();
    auto sort = run.range(0) == 0 ? ShortcutSort::name : ShortcutSort::key;
    std::size_t kept = 0;
    for (auto _ : run) kept += ShortcutFilterModel::apply(all, ShortcutRule::all(), sort).size();
    benchmark::DoNotOptimize(kept);
    run.SetLabel(std::string(toString(sort)) + ", " + std::to_string(all.size()) + " rows");
}
BENCHMARK(BM_Apply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
