// Budget: one keystroke in the shortcut editor's search box over 600 listable commands (180 of them
// read from Lightroom's menus) and 50 remaps: ≤ 2 ms with the search entries built (signature,
// ranking, list items), ≤ 15 ms for the first keystroke, which builds the entries;
// listItems for All commands with every group open and raised to its 600 rows: ≤ 1 ms.

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardRemap.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

const char* const kMenus[] = {"File", "Edit", "Library", "Photo", "Metadata", "View", "Window", "Develop", "Settings", "Tools"};
const char* const kTitles[] = {"Show Clipping", "Lock Zoom Position", "Reset Crop", "Export with Previous",
                               "Create Virtual Copy", "Rename Photo", "Convert to Black & White", "Auto Tone"};

// A page over 600 listable commands: the documented rows, the built-in commands, 180 menu commands
// and documented-like rows to make up the rest, with 50 remaps and 60 stored keys.
std::shared_ptr<KeyboardAssignmentsModel> page(SimulatedPlatform& platform) {
    std::vector<KeyboardRemap> remaps;
    for (int i = 0; i < 50; ++i) {
        KeyboardRemap remap;
        remap.source = RecordedShortcut{static_cast<std::uint16_t>(i % 30), RecordedShortcut::kControl, "R"};
        remap.target = RecordedShortcut{static_cast<std::uint16_t>(i % 20), RecordedShortcut::kCommand, "T"};
        if (i % 3 == 0) remap.note = "Loupe and clipping " + std::to_string(i);
        remaps.push_back(remap);
    }
    ShortcutStoreState state;
    state.remaps = remaps;
    const auto& rows = AdobeKeyboardCatalog::commands();
    for (std::size_t i = 0; i < 60; ++i) {
        state.commands[rows[i * 5].id] = RecordedShortcut{static_cast<std::uint16_t>(i % 45), RecordedShortcut::kCommand, "K"};
    }
    auto data = ShortcutStore::encode(state);
    platform.defaults().set(ShortcutStore::kAssignmentsKey, PlistValue(*data));

    auto model = KeyboardAssignmentsModel::make("", true);
    std::vector<KeyboardCommand> catalog = rows;
    const auto& builtIn = KeyboardCommand::builtIn();
    catalog.insert(catalog.end(), builtIn.begin(), builtIn.end());
    for (int i = 0; i < 180; ++i) {
        NativeKeyboardMenuEntry entry;
        entry.path = {kMenus[i % 10], std::string(kTitles[i % 8]) + " " + std::to_string(i)};
        if (i % 2 == 0) entry.shortcut = RecordedShortcut{static_cast<std::uint16_t>(i % 40), RecordedShortcut::kCommand, "M"};
        catalog.push_back(entry.command());
    }
    // Documented-like rows until 600 can be listed (rows with an unavailable reason cannot).
    NativeKeyboardMenuMatching::Index none;
    model->catalog = catalog;
    for (std::size_t i = 0; model->listableCommands(none).size() < 600; ++i) {
        KeyboardCommand extra = rows[(i * 7) % 40];
        extra.id = "adobe.extra" + std::to_string(i);
        catalog.push_back(extra);
        model->catalog = catalog;
    }
    return model;
}

const char* const kKeystrokes[] = {"c", "cl", "cli", "clip", "clipp", "\u2318K", "show", "ctrl+\u043b"};

void BM_SearchKeystroke(benchmark::State& run) {
    SimulatedPlatform platform;
    auto model = page(platform);
    NativeKeyboardMenuMatching::Index index;
    std::size_t listed = 0, i = 0, commands = 0;
    model->setSearch("x");
    model->listItems(model->listableCommands(index), index);  // the entries are built
    for (auto _ : run) {
        model->setSearch(kKeystrokes[i++ % std::size(kKeystrokes)]);
        auto listable = model->listableCommands(index);
        commands = listable.size();
        listed += model->listItems(listable, index).size();
    }
    benchmark::DoNotOptimize(listed);
    run.SetLabel(std::to_string(commands) + " listable commands, entries built " + std::to_string(model->searchIndex.builds) + "x");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_FirstKeystroke(benchmark::State& run) {
    SimulatedPlatform platform;
    auto model = page(platform);
    NativeKeyboardMenuMatching::Index index;
    std::size_t listed = 0;
    for (auto _ : run) {
        model->searchIndex.entries.clear();
        model->setSearch(model->search() == "c" ? "s" : "c");
        listed += model->listItems(model->listableCommands(index), index).size();
    }
    benchmark::DoNotOptimize(listed);
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMicrosecond);

void BM_ListEveryGroupOpen(benchmark::State& run) {
    SimulatedPlatform platform;
    auto model = page(platform);
    NativeKeyboardMenuMatching::Index index;
    std::set<CommandGroup> all(kAllCommandGroups.begin(), kAllCommandGroups.end());
    model->expandedGroups = all;
    std::map<std::string, int> limits;
    for (auto group : kAllCommandGroups) limits[std::string(title(group))] = 600;
    model->groupLimits = limits;
    const auto listable = model->listableCommands(index);
    std::size_t listed = 0;
    for (auto _ : run) listed = model->listItems(listable, index).size();
    benchmark::DoNotOptimize(listed);
    run.SetLabel(std::to_string(listed) + " items of " + std::to_string(listable.size()) + " commands");
}
BENCHMARK(BM_ListEveryGroupOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
