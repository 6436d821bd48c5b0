#pragma once

#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Keyboard/KeyboardRemap.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Support/PlatformTest.hpp"

#include <string>

namespace kestrune::testing {

constexpr std::uint64_t kShift = RecordedShortcut::kShift;
constexpr std::uint64_t kControl = RecordedShortcut::kControl;
constexpr std::uint64_t kOption = RecordedShortcut::kOption;
constexpr std::uint64_t kCommand = RecordedShortcut::kCommand;

inline RecordedShortcut key(std::uint16_t code, std::uint64_t modifiers, std::string name) {
    return RecordedShortcut{code, modifiers, std::move(name)};
}

inline PlistValue jsonData(const std::string& text) { return PlistValue(PlistValue::Data(text.begin(), text.end())); }

inline KeyboardRemap remap(const RecordedShortcut& source, const RecordedShortcut& target, bool enabled = true) {
    KeyboardRemap made;
    made.source = source;
    made.target = target;
    made.enabled = enabled;
    return made;
}

// A simulated platform whose process-wide layout tables start empty and are left empty. (The live
// menu catalog lives with the platform and starts from the menu entries saved in its defaults.)
class KeyboardTest : public PlatformTest {
protected:
    KeyboardTest() { clearShared(); }
    ~KeyboardTest() override { clearShared(); }

    void store(const ShortcutStoreState& state) {
        defaults().set(ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(state)));
    }
    ShortcutStoreState stored() { return *ShortcutStore::decode(*defaults().data(ShortcutStore::kAssignmentsKey)); }

private:
    static void clearShared() {
        KeyboardLayoutInfo::reset();
    }
};

}  // namespace kestrune::testing
