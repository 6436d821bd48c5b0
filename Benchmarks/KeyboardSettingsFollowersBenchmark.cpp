// Budget: ≤ 50 µs for KeyboardPresetController::syncWithLive when no keyboard setting changed,
// with 400 assignments stored (it follows every change of the user defaults); ≤ 300 µs for the
// undo controller's check (ShortcutUndoController::checkNow) when nothing changed.

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/ShortcutUndoController.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

// 400 assignments, 50 remaps and every hold key stored.
void storeSettings(UserDefaults& defaults) {
    ShortcutStoreState state;
    const auto& catalog = AdobeKeyboardCatalog::commands();
    // Ids come from the catalog first; indexes past its end get made-up ids, so 400 are reached
    // even with a shorter catalog. With 388 rows, i = 388 to 399 become menu.388 to menu.399.
    for (std::size_t i = 0; i < 400; ++i) {
        std::string id = i < catalog.size() ? catalog[i].id : "menu." + std::to_string(i);
        // Key code and modifier value together repeat every 120 indexes (40 codes times 3 values),
        // so commands share keys: i = 0, 120, 240 and 360 all get code 0 without modifiers.
        state.commands[id] = RecordedShortcut{static_cast<std::uint16_t>(i % 40), (i % 3) * RecordedShortcut::kCommand, "K"};
    }
    for (int i = 0; i < 50; ++i) {
        KeyboardRemap remap;
        // Sources repeat after 30 remaps and targets after 20, so some remaps share a source but
        // differ in target: i = 0 maps code 0 to 0, i = 30 maps code 0 to 10.
        remap.source = RecordedShortcut{static_cast<std::uint16_t>(i % 30), RecordedShortcut::kControl, "R"};
        remap.target = RecordedShortcut{static_cast<std::uint16_t>(i % 20), RecordedShortcut::kCommand, "T"};
        state.remaps.push_back(remap);
    }
    defaults.setMany({
        {ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(state))},
        {"correctionActivationKeyCode", PlistValue(13)},
        {"correctionActivationKeyCaption", PlistValue(PlistValue::Dictionary{{"code", 13}, {"label", "W"}})},
        {"correctionWBKey", PlistValue(12)},
        {"correctionWBLabel", PlistValue("Q")},
        {"correctionCropKey", PlistValue(7)},
        {"correctionCropLabel", PlistValue("X")},
        {"brushSizeScrubKey", PlistValue(6)},
        {"brushSizeScrubLabel", PlistValue("Z")},
        {"keyboard.cropCommitOnRepeat", PlistValue(true)},
    });
}

void BM_PresetSyncWithoutKeyboardChange(benchmark::State& run) {
    SimulatedPlatform platform;
    // Stored before the controller is constructed, so that these writes are not changes made while
    // it exists.
    storeSettings(platform.defaults());
    KeyboardPresetController controller(platform.defaults(), {}, false);
    platform.defaults().set("panelX", PlistValue(1.0));  // another setting changed: the sync finds no keyboard change
    // The loop itself writes no setting between calls, so a repeated call meets no new outside
    // change.
    for (auto _ : run) controller.syncWithLive();
    // Needs at least one user preset after the loop; the label then shows how many assignments the
    // first one holds, a check that the run worked on the full set.
    run.SetLabel(std::to_string(controller.userPresets->front().content.store.commands.size()) + " assignments");
}
BENCHMARK(BM_PresetSyncWithoutKeyboardChange)->Unit(benchmark::kMicrosecond);

void BM_UndoCheckWithoutChange(benchmark::State& run) {
    SimulatedPlatform platform;
    storeSettings(platform.defaults());
    ShortcutUndoController controller(platform.defaults());
    // The loop changes no setting between checks, so what is timed is the cost of finding nothing
    // to record.
    for (auto _ : run) controller.checkNow();
    benchmark::DoNotOptimize(controller.canUndo.get());
}
BENCHMARK(BM_UndoCheckWithoutChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
