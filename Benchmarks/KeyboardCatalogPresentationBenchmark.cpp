// Budget: ≤ 5 ms for KeyboardShortcutCatalog::presentation with the 388 documented catalog rows,
// 300 commands read from Lightroom's menus and 100 assigned commands (50 catalog rows, 40 menu
// commands, 10 built-in commands), keys compared on the German layout.

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// 300 menu commands: every alias title and catalog titles (some with their documented keys, some
// without a key), the rest filler, spread over ten menus.
std::vector<KeyboardCommand> menuCommands() {
    std::vector<std::string> titles;
    for (const auto& [command, aliases] : NativeKeyboardMenuMatching::aliases()) {
        titles.insert(titles.end(), aliases.begin(), aliases.end());
    }
    const auto& catalog = AdobeKeyboardCatalog::commands();
    for (std::size_t i = 0; i < catalog.size() && titles.size() < 260; i += 3) titles.push_back(catalog[i].title);
    for (int i = 0; titles.size() < 300; ++i) titles.push_back("Filler Item " + std::to_string(i));
    titles.resize(300);
    std::vector<KeyboardCommand> commands;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        NativeKeyboardMenuEntry entry;
        entry.path = {"Menu " + std::to_string(i % 10), titles[i]};
        if (i % 2 == 0) entry.shortcut = RecordedShortcut{static_cast<std::uint16_t>(i % 50), RecordedShortcut::kCommand, "K"};
        commands.push_back(entry.command());
    }
    return commands;
}

void BM_Presentation(benchmark::State& run) {
    SimulatedPlatform platform;
    platform.keyboardInputSources().select(SimulatedKeyboardInputSources::kGerman);
    platform.settle();
    const auto menus = menuCommands();
    std::set<std::string> assigned;
    const auto& catalog = AdobeKeyboardCatalog::commands();
    for (std::size_t i = 0; assigned.size() < 50; i += 7) assigned.insert(catalog[i % catalog.size()].id);
    for (std::size_t i = 0; i < 40; ++i) assigned.insert(menus[i * 7].id);
    const auto& builtIn = KeyboardCommand::builtIn();
    for (std::size_t i = 0; i < 10; ++i) assigned.insert(builtIn[i * 2].id);

    std::size_t listed = 0;
    for (auto _ : run) listed = KeyboardShortcutCatalog::presentation(assigned, menus).catalog.size();
    benchmark::DoNotOptimize(listed);
    run.SetLabel(std::to_string(listed) + " listed, " + std::to_string(assigned.size()) + " assigned");
}
BENCHMARK(BM_Presentation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
