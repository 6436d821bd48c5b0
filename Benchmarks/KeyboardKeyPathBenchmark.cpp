// Budget: ≤ 50 µs per key-down for the key path of the key-action engine over 400 command
// assignments and 50 remaps: load the stored state, find the enabled commands on the pressed key,
// resolve them by Lightroom's module and tool, ask for a conflicting owner and for the modules in
// which the resolved command acts. Every step reads the user defaults afresh, as on a real key
// press; repeated loads of unchanged stored bytes are served without decoding them again.

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

constexpr std::uint64_t kModifierKeys = RecordedShortcut::kModifierKeyMask;

// 400 assignments: the 22 built-in commands and 378 documented ones, on keys spread over the
// letters and modifier combinations so that most keys carry one or two commands; and 50 remaps.
ShortcutStoreState benchmarkState() {
    ShortcutStoreState state;
    std::vector<std::string> ids;
    for (const auto& command : KeyboardCommand::builtIn()) ids.push_back(command.id);
    for (const auto& command : AdobeKeyboardCatalog::commands()) {
        if (ids.size() == 400) break;
        ids.push_back(command.id);
    }
    const std::uint64_t modifierSets[] = {0, RecordedShortcut::kCommand, RecordedShortcut::kCommand | RecordedShortcut::kShift,
                                          RecordedShortcut::kOption, RecordedShortcut::kControl | RecordedShortcut::kCommand};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto code = static_cast<std::uint16_t>(i % 40);
        state.commands[ids[i]] = RecordedShortcut{code, modifierSets[(i / 40) % 5], "K" + std::to_string(code)};
    }
    for (std::size_t i = 0; i < 50; i += 7) state.disabled.push_back(ids[i]);
    for (int i = 0; i < 50; ++i) {
        KeyboardRemap remap;
        remap.source = RecordedShortcut{static_cast<std::uint16_t>(i % 30), RecordedShortcut::kControl | RecordedShortcut::kOption, "R"};
        remap.target = RecordedShortcut{static_cast<std::uint16_t>(i % 30), RecordedShortcut::kCommand, "T"};
        state.remaps.push_back(remap);
    }
    return state;
}

// One key-down as the key-action engine handles it; answers whether a command acts.
bool keyDown(UserDefaults& defaults, const RecordedShortcut& pressed, const std::optional<std::string>& module,
             const std::optional<std::string>& tool) {
    auto loaded = ShortcutStore::loadAssignments(defaults);
    for (const auto& remap : loaded->state.remaps) {
        if (remap.enabled && remap.source.keyCode == pressed.keyCode && (remap.source.modifiers & kModifierKeys) == pressed.modifiers) {
            return !KeyboardAssignments::conflict(remap.source, std::nullopt, remap.id, defaults, false).has_value();
        }
    }
    std::vector<KeyboardCommand> candidates;
    for (const auto& [id, shortcut] : loaded->enabled) {
        if (shortcut.keyCode != pressed.keyCode || (shortcut.modifiers & kModifierKeys) != pressed.modifiers) continue;
        if (auto command = KeyboardAssignments::command(id, defaults)) candidates.push_back(std::move(*command));
    }
    auto resolved = KeyboardAssignments::resolve(std::move(candidates), loaded->enabled, module, tool);
    if (!resolved) return false;
    const auto& shortcut = loaded->enabled.at(resolved->id);
    if (KeyboardAssignments::conflict(shortcut, resolved->id, std::nullopt, defaults, false)) return false;
    auto modules = KeyboardShortcutCatalog::allowedModules(*resolved, loaded->enabled);
    return modules.empty() || std::find(modules.begin(), modules.end(), module.value_or("")) != modules.end();
}

void BM_KeyDown(benchmark::State& run) {
    SimulatedPlatform platform;
    UserDefaults& defaults = platform.defaults();
    defaults.set(ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(benchmarkState())));
    const RecordedShortcut keys[] = {
        {5, RecordedShortcut::kCommand, ""},                              // two commands share it
        {12, 0, ""},                                                      // one command
        {3, RecordedShortcut::kControl | RecordedShortcut::kOption, ""},  // a remap
        {45, 0, ""},                                                      // nothing assigned
    };
    std::size_t index = 0;
    std::size_t acted = 0;
    for (auto _ : run) {
        acted += keyDown(defaults, keys[index], std::string("develop"), std::string("masking")) ? 1 : 0;
        index = (index + 1) % std::size(keys);
    }
    benchmark::DoNotOptimize(acted);
}
BENCHMARK(BM_KeyDown)->Unit(benchmark::kMicrosecond);

// For reference: the same path when the stored bytes changed since the last key press, so that
// the state has to be decoded again.
void BM_KeyDownAfterEveryChange(benchmark::State& run) {
    SimulatedPlatform platform;
    UserDefaults& defaults = platform.defaults();
    auto state = benchmarkState();
    std::vector<PlistValue> versions;
    for (int i = 0; i < 2; ++i) {
        state.version = 2 + i;
        versions.emplace_back(*ShortcutStore::encode(state));
    }
    std::size_t flip = 0;
    for (auto _ : run) {
        run.PauseTiming();
        defaults.set(ShortcutStore::kAssignmentsKey, versions[flip ^= 1]);
        run.ResumeTiming();
        benchmark::DoNotOptimize(keyDown(defaults, {5, RecordedShortcut::kCommand, ""}, std::string("develop"), std::nullopt));
    }
}
BENCHMARK(BM_KeyDownAfterEveryChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
