// Budget: NativeKeyboardMenuMatching::normalized on a cache hit ≤ 200 ns; on a miss ≤ 10 µs.
// Index of 1,000 menu rows ≤ 2 ms; Index::matches and Index::conflicts ≤ 5 µs each;
// Index::shortcutChoices over the 388 catalog rows ≤ 2 ms.
#include "Kestrune/Foundation/MenuTitleForm.hpp"
#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Times bringing a title to its comparison form, first stored and then new, and building and
// querying an Index over 1,000 made-up menu rows. The stored forms sit behind a static call, so
// hit and miss differ only in whether the title was asked before. menuRows() gives the same rows
// to each Index benchmark, and titles, rows and looked-up commands are prepared before the timed
// loop starts.
void cacheHit(benchmark::State& state) {
    const std::string title = "Freistellung zurücksetzen…";
    MenuTitleForm::comparison(title);
    for (auto _ : state) benchmark::DoNotOptimize(MenuTitleForm::comparison(title));
}
BENCHMARK(cacheHit);

void cacheMiss(benchmark::State& state) {
    // Titles never asked before: each call computes and stores its form.
    std::vector<std::string> titles;
    // One title per iteration: the loop indexes with next++ and no bounds check, so the list must
    // hold max_iterations entries.
    titles.reserve(static_cast<std::size_t>(state.max_iterations));
    for (std::int64_t i = 0; i < state.max_iterations; ++i) {
        titles.push_back("Einstellungen  synchronisieren… " + std::to_string(i) + " (Über Ébène)");
    }
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(MenuTitleForm::comparison(titles[next++]));
}
// A fixed count keeps the library from running the function several times to find one; a second
// run would ask for the same numbered titles again and could find their forms stored.
BENCHMARK(cacheMiss)->Iterations(200000);

// 1,000 menu rows: every alias title and every catalog title once (keys on some of them), the rest
// filler, spread over twelve menus.
std::vector<NativeKeyboardMenuEntry> menuRows() {
    std::vector<std::string> titles;
    for (const auto& [command, aliases] : NativeKeyboardMenuMatching::aliases()) {
        titles.insert(titles.end(), aliases.begin(), aliases.end());
    }
    for (const auto& command : AdobeKeyboardCatalog::commands()) titles.push_back(command.title + "...");
    for (int i = 0; titles.size() < 1000; ++i) titles.push_back("Filler Item " + std::to_string(i));
    // Cuts the list when aliases and catalog alone exceed 1,000; the filler loop then adds
    // nothing.
    titles.resize(1000);
    std::vector<NativeKeyboardMenuEntry> rows;
    rows.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        NativeKeyboardMenuEntry row;
        row.path = {"Menu " + std::to_string(i % 12), titles[i]};
        if (i % 3 == 0) {
            // Since 50 is even, i % 50 is odd exactly when i is, so a key code always comes with
            // the same modifiers. The keys repeat every 150 rows: rows 3 and 153 both get code 3
            // with Command, row 6 gets code 6 with none.
            row.shortcut = RecordedShortcut{static_cast<std::uint16_t>(i % 50), (i % 2 ? RecordedShortcut::kCommand : 0), "K"};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// An unknown id yields the first catalog row, so a changed id would quietly measure another
// command.
const KeyboardCommand& command(const std::string& id) {
    for (const auto& row : AdobeKeyboardCatalog::commands()) {
        if (row.id == id) return row;
    }
    return AdobeKeyboardCatalog::commands().front();
}

void indexOfAThousandRows(benchmark::State& state) {
    const auto rows = menuRows();
    for (auto _ : state) benchmark::DoNotOptimize(NativeKeyboardMenuMatching::Index(rows));
}
BENCHMARK(indexOfAThousandRows)->Unit(benchmark::kMicrosecond);

void indexMatches(benchmark::State& state) {
    const NativeKeyboardMenuMatching::Index index(menuRows());
    const KeyboardCommand& copy = command("adobe.fd4d5520605065fe3b36");  // Copy Develop settings
    for (auto _ : state) benchmark::DoNotOptimize(index.matches(copy));
}
BENCHMARK(indexMatches);

void indexConflicts(benchmark::State& state) {
    const NativeKeyboardMenuMatching::Index index(menuRows());
    const KeyboardCommand& folder = command("adobe.4c9344101c7e1bef111a");  // no match: its key is looked up
    for (auto _ : state) benchmark::DoNotOptimize(index.conflicts(folder));
}
BENCHMARK(indexConflicts);

void shortcutChoicesOfTheCatalog(benchmark::State& state) {
    const NativeKeyboardMenuMatching::Index index(menuRows());
    const auto& candidates = AdobeKeyboardCatalog::commands();
    // Rows 45, 195, 345 and so on up to 945 carry this code and modifier, so the key is in use in
    // the menus.
    const RecordedShortcut key{45, RecordedShortcut::kCommand, "N"};
    // Takes the documented shortcut as a command's only key, or no key where none is documented.
    auto effective = [](const KeyboardCommand& command) {
        return command.documentedShortcut ? std::vector<RecordedShortcut>{*command.documentedShortcut}
                                          : std::vector<RecordedShortcut>{};
    };
    for (auto _ : state) benchmark::DoNotOptimize(index.shortcutChoices(key, candidates, effective));
}
BENCHMARK(shortcutChoicesOfTheCatalog)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
