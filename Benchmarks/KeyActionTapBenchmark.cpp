// Budget: the shared tap's callback (the hub and the key-action engine) per event ≤ 20 µs at the
// 50th percentile and ≤ 100 µs at the 99th, with 400 command assignments, 50 remaps and about
// 1,000 active Lightroom menu entries, Lightroom answering Accessibility at once. The events mix
// unassigned keys, remapped keys with repeats, a catalog command that presses its menu item, a
// command rewritten to its documented key, and their key-ups. Percentiles of single calls are
// reported as the counters p50_us and p99_us. The session starts as the application's does: the
// launch loads the assignments before the tap is enabled (with the argument 1 they are stored in
// the older keys, so that this load migrates them, as on the first start after an update). The
// run's first press counts among the samples and is also reported alone as first_press_us, ≤ 500
// µs: it runs the callback's code for the first time, and finds the assignments decoded.
#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace kestrune {
namespace {

constexpr std::uint64_t kCommand = RecordedShortcut::kCommand;
constexpr std::uint64_t kShift = RecordedShortcut::kShift;
constexpr std::uint64_t kControl = RecordedShortcut::kControl;
constexpr std::uint64_t kOption = RecordedShortcut::kOption;
constexpr const char* kGeneration = "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90";

// 400 assignments spread over the letters and five modifier sets, two of them on the keys the
// benchmark presses for a menu item and a documented key; and 50 remaps on Control-Option.
ShortcutStoreState assignments() {
    ShortcutStoreState state;
    state.commands["adobe.fd4d5520605065fe3b36"] = RecordedShortcut{8, kControl | kShift, "C"};  // Copy Develop settings
    state.commands["adobe.93401d32dafd4bb16f7b"] = RecordedShortcut{46, kControl | kShift, "M"};  // Show/hide Module Picker
    std::vector<std::string> ids;
    for (const auto& command : KeyboardCommand::builtIn()) ids.push_back(command.id);
    for (const auto& command : AdobeKeyboardCatalog::commands()) {
        if (ids.size() + state.commands.size() == 400) break;
        if (!state.commands.count(command.id)) ids.push_back(command.id);
    }
    const std::uint64_t modifierSets[] = {0, kCommand, kCommand | kShift, kOption, kControl | kCommand};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto code = static_cast<std::uint16_t>(i % 40);
        state.commands.emplace(ids[i], RecordedShortcut{code, modifierSets[(i / 40) % 5], "K"});
    }
    for (int i = 0; i < 50; ++i) {
        KeyboardRemap remap;
        remap.source = RecordedShortcut{static_cast<std::uint16_t>(i % 30), kControl | kOption, "R"};
        remap.target = RecordedShortcut{static_cast<std::uint16_t>(i % 30), kCommand, "T"};
        state.remaps.push_back(remap);
    }
    return state;
}

// The same assignments in the older keys, as an earlier version stored them: one key per command
// and the remaps as one JSON array.
void storeInOlderKeys(UserDefaults& defaults, const ShortcutStoreState& state) {
    auto data = [](const nlohmann::json& json) {
        std::string text = json.dump();
        return PlistValue(PlistValue::Data(text.begin(), text.end()));
    };
    for (const auto& [id, shortcut] : state.commands) defaults.set(ShortcutStore::kLegacyCommandPrefix + id, data(shortcut));
    defaults.set(ShortcutStore::kLegacyRemapsKey, data(state.remaps));
}

struct Step {
    std::uint32_t type;
    std::uint16_t code;
    std::uint64_t flags;
    bool repeat;
};

void tapCallback(benchmark::State& state) {
    SimulatedPlatform sim;
    KeyboardLayoutInfo::reset();
    sim.session().setTrusted(true, false);
    FrontmostTracker::shared();
    auto& lightroom = sim.lightroom();
    lightroom.install();
    lightroom.setModule("develop");
    lightroom.menus().switches().fillerItems = 920;
    lightroom.start(true);

    auto exchange = sim.home().pluginExchange();
    Files::createDirectory(exchange);
    Files::writeAtomically(exchange / "Kestrune.tracked-generation", kGeneration);
    Files::writeAtomically(exchange / "Kestrune.tracked-keyboard-context",
                           "keyboard-context-v1\n" + std::string(kGeneration) + "\n" +
                               KeyboardActionController::timeText(sim.clock().now()) + "\ndevelop\n");
    if (state.range(0) == 1) {
        storeInOlderKeys(sim.defaults(), assignments());
    } else {
        sim.defaults().set(ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(assignments())));
    }
    ShortcutStore::load(sim.defaults());  // the launch's load

    LightroomMenuService service;
    TrackedEditsService tracked;
    auto monitor = ShiftClickSyncMonitor::make(service, tracked);
    monitor->start();
    NativeKeyboardMenuCatalog::shared().observeModule(lightroom.pid(), std::string("develop"));
    sim.settle();
    const auto activeEntries = NativeKeyboardMenuCatalog::shared().activeEntries().size();

    namespace Type = SessionEventType;
    const Step cycle[] = {
        {Type::keyDown, 105, 0, false}, {Type::keyUp, 105, 0, false},                         // unassigned
        {Type::keyDown, 3, kControl | kOption, false},                                         // a remap
        {Type::keyDown, 3, kControl | kOption, true},  {Type::keyDown, 3, kControl | kOption, true},
        {Type::keyUp, 3, kControl | kOption, false},
        {Type::keyDown, 8, kControl | kShift, false},  {Type::keyUp, 8, kControl | kShift, false},   // menu item
        {Type::keyDown, 46, kControl | kShift, false}, {Type::keyUp, 46, kControl | kShift, false}, // documented key
        {Type::keyDown, 12, 0, false},                 {Type::keyUp, 12, 0, false},                 // one command
        {Type::flagsChanged, 0, kShift, false},
    };
    std::vector<double> samples;
    std::vector<double> freshKeyDowns;
    samples.reserve(static_cast<std::size_t>(state.max_iterations) * std::size(cycle));
    std::size_t menuPresses = 0;
    for (auto _ : state) {
        for (const auto& step : cycle) {
            SessionEvent event = SessionEvent::keyboard(step.code, step.type == Type::keyDown);
            event.setType(step.type);
            event.setFlags(step.flags);
            if (step.repeat) event.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
            auto started = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(monitor->tapCallback(step.type, event));
            auto ended = std::chrono::steady_clock::now();
            samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
            if (step.type == Type::keyDown && !step.repeat) freshKeyDowns.push_back(samples.back());
        }
        state.PauseTiming();
        sim.settle();  // the queued menu presses and actions
        menuPresses += lightroom.menus().presses().size();
        sim.eventStream().clearRecords();
        lightroom.menus().clearPresses();
        state.ResumeTiming();
    }
    state.counters["first_press_us"] = freshKeyDowns.front();
    // For reference: the slowest event of the first round, where each kind of key is pressed for
    // the first time (first in the process only for the argument run first, or alone).
    state.counters["first_round_max_us"] = *std::max_element(samples.begin(), samples.begin() + std::size(cycle));
    std::sort(samples.begin(), samples.end());
    std::sort(freshKeyDowns.begin(), freshKeyDowns.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    // For reference: the decided key-downs alone, the costliest events of the mix.
    state.counters["keyDown_p50_us"] = freshKeyDowns[freshKeyDowns.size() / 2];
    state.counters["keyDown_p99_us"] = freshKeyDowns[freshKeyDowns.size() * 99 / 100];
    state.counters["menu_presses"] = static_cast<double>(menuPresses);
    state.counters["active_menu_entries"] = static_cast<double>(activeEntries);
    state.counters["beeps"] = static_cast<double>(sim.session().beepCount());
    KeyboardLayoutInfo::reset();
}
BENCHMARK(tapCallback)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
