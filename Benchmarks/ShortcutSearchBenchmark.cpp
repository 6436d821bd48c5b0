// Budget: ≤ 2 ms per keystroke for ShortcutSearch::search over the editor's index of 600 entries
// (450 commands with two key chords each, 91 commands without a key, 50 remaps, the 5 hold keys
// and the 4 modifier roles) for the queries "clip", "show clipping", "shw", "⌘⇧K" and "ctrl+л";
// ≤ 10 ms for ShortcutSearch::words of 600 titles (what building the index costs in words).

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardRemap.hpp"
#include "Kestrune/Keyboard/ShortcutSearch.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

// 541 command titles: the documented catalog, the built-in commands, then menu-like titles.
std::vector<KeyboardCommand> commands() {
    std::vector<KeyboardCommand> all = AdobeKeyboardCatalog::commands();
    const auto& builtIn = KeyboardCommand::builtIn();
    all.insert(all.end(), builtIn.begin(), builtIn.end());
    // The last title is Cyrillic, so the index and the word splitting also meet text outside
    // ASCII.
    const char* menus[] = {"Show Clipping", "Show Info Overlay", "Lock Zoom Position", "Mask Overlay Mode:", "Reset Crop",
                           "Export with Previous", "Edit in Adobe Photoshop", "Create Virtual Copy", "Показать усечение"};
    // Tops the list up to 541 and adds nothing if the catalog and built-ins already reach that.
    // The nine titles repeat with the running number appended, so i = 10 gives "Show Info Overlay
    // 10".
    for (int i = 0; all.size() < 541; ++i) {
        KeyboardCommand menu;
        menu.id = "menu." + std::to_string(i);
        menu.title = std::string(menus[i % std::size(menus)]) + " " + std::to_string(i);
        menu.category = "Lightroom menu · View";
        menu.menuPath = std::vector<std::string>{"View", menu.title};
        all.push_back(std::move(menu));
    }
    return all;
}

// Builds the 600 entries in a fixed order: 541 commands, 50 remaps, 5 hold keys and 4 modifier
// roles. A change to one of these counts also changes the total the budget is stated for.
std::vector<ShortcutSearch::Entry> index() {
    const std::uint64_t modifierSets[] = {0, RecordedShortcut::kCommand, RecordedShortcut::kCommand | RecordedShortcut::kShift,
                                          RecordedShortcut::kOption, RecordedShortcut::kControl};
    std::vector<ShortcutSearch::Entry> entries;
    auto all = commands();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& command = all[i];
        std::optional<RecordedShortcut> user;
        std::optional<RecordedShortcut> standard;
        // Commands from index 450 on keep both optionals empty and so stand for commands without a
        // key.
        if (i < 450) {
            auto code = static_cast<std::uint16_t>(i % 45);
            // Because 45 is a multiple of 5, code and modifiers repeat together every 45 commands,
            // so each user chord is shared by ten commands. For i = 10 the user chord is code 10
            // without modifiers, and the standard one is code 70 % 45 = 25 with modifierSets[2],
            // command and shift.
            user = RecordedShortcut{code, modifierSets[i % 5], "K"};
            standard = RecordedShortcut{static_cast<std::uint16_t>((i * 7) % 45), modifierSets[(i / 5) % 5], "K"};
        }
        std::vector<std::string> path = command.menuPath.value_or(std::vector<std::string>{});
        entries.push_back(ShortcutSearch::Entry::command(command.id, command.title, i < 450, command.title, command.category,
                                                         path, user, standard));
    }
    for (int i = 0; i < 50; ++i) {
        KeyboardRemap remap;
        remap.source = RecordedShortcut{static_cast<std::uint16_t>(i % 30), RecordedShortcut::kControl, "R"};
        remap.target = RecordedShortcut{static_cast<std::uint16_t>(i % 20), RecordedShortcut::kCommand, "T"};
        // Seventeen of the 50 remaps carry this note, whose text contains the query "clip".
        if (i % 3 == 0) remap.note = "Loupe and clipping";
        entries.push_back(ShortcutSearch::Entry::remap(remap));
    }
    const std::pair<const char*, std::uint16_t> holds[] = {{"exposure", 13}, {"wb", 14}, {"cropHold", 7}, {"size", 6}, {"feather", 50}};
    for (const auto& [id, code] : holds) entries.push_back(ShortcutSearch::Entry::hold(id, std::string("Hold ") + id, code, "W"));
    const std::pair<const char*, const char*> roles[] = {
        {"autoSync", "command"}, {"relative", "control"}, {"parameterSync", "shift"}, {"fullSync", "option"}};
    for (const auto& [role, word] : roles) {
        entries.push_back(ShortcutSearch::Entry::role(role, std::string("Sync with ") + word, "Hold the key and click", word));
    }
    return entries;
}

// The benchmark argument indexes this array without a check, so the upper bound of DenseRange
// below must stay at the last index, now 4, when queries are added or removed.
const char* const kQueries[] = {"clip", "show clipping", "shw", "⌘⇧K", "ctrl+л"};

// Builds the index once, outside the timed loop, so one iteration is one complete search, as after
// a single keystroke. The label shows the query and the real number of entries, which reveals a
// drift from 600.
void BM_Search(benchmark::State& run) {
    SimulatedPlatform platform;
    auto entries = index();
    const char* query = kQueries[run.range(0)];
    std::size_t found = 0;
    for (auto _ : run) {
        auto results = ShortcutSearch::search(query, entries);
        // Adding up the sizes of all three result lists makes the outcome depend on each search,
        // and DoNotOptimize then keeps the sum alive.
        found += results.bestHits.size() + results.keyHits.size() + results.nameHits.size();
    }
    benchmark::DoNotOptimize(found);
    run.SetLabel(std::string(query) + ", " + std::to_string(entries.size()) + " entries");
}
BENCHMARK(BM_Search)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One iteration splits all the titles, so the reported time is for the whole set and not for one
// title.
void BM_WordsOfTitles(benchmark::State& run) {
    SimulatedPlatform platform;
    std::vector<std::string> titles;
    for (const auto& command : commands()) titles.push_back(command.title);
    // With 541 command titles this adds 59 remap titles, numbered 0 to 58.
    for (int i = 0; titles.size() < 600; ++i) titles.push_back("Remap ⌃" + std::to_string(i) + " → ⌘K");
    std::size_t words = 0;
    for (auto _ : run) {
        for (const auto& title : titles) words += ShortcutSearch::words(title).size();
    }
    benchmark::DoNotOptimize(words);
}
BENCHMARK(BM_WordsOfTitles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
