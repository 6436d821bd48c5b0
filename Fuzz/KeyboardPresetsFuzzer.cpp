// Keyboard presets from outside: a preset file ("Kestrune Keyboard Preset") the user imports, and
// the list of user presets ("keyboard.presets.v1") as a settings file may hold it. A list that
// loads is stored and loads again unchanged; an imported preset exports to a file that imports as
// the same keys.
#include "FuzzSupport.hpp"

#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Platform/UserDefaults.hpp"

#include <cstdint>

using namespace kestrune;

namespace {

std::vector<NativeKeyboardMenuEntry> noMenus() { return {}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::simulatedPlatform();
    auto& store = UserDefaults::standard();
    const std::vector<std::uint8_t> bytes(data, data + size);
    store.removePersistentDomain(store.domain());

    // The stored list.
    store.set(KeyboardPresetController::kPresetsKey, PlistValue(PlistValue::Data(bytes)));
    KeyboardPresetController controller(store, noMenus, false);
    const auto loaded = controller.userPresets.get();
    FUZZ_CHECK(!loaded.empty());
    for (const auto& preset : loaded) FUZZ_CHECK(!preset.isBuiltIn());
    FUZZ_CHECK(controller.preset(controller.activeID.get()).has_value());
    KeyboardPresetController reloaded(store, noMenus, false);
    FUZZ_CHECK(reloaded.userPresets.get() == loaded);
    FUZZ_CHECK(reloaded.activeID.get() == controller.activeID.get());

    // The same bytes as a preset file.
    auto imported = controller.importPreset(bytes);
    if (auto* preset = std::get_if<KeyboardPreset>(&imported)) {
        FUZZ_CHECK(!preset->isBuiltIn() && controller.preset(preset->id) == *preset);
        auto exported = controller.exportData(preset->id);
        FUZZ_CHECK(exported.has_value());
        auto again = controller.importPreset(*exported);
        auto* second = std::get_if<KeyboardPreset>(&again);
        FUZZ_CHECK(second && second->content == preset->content && second->id != preset->id);
    }
    return 0;
}
