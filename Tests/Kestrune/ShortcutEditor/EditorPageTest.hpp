#pragma once

#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include <memory>
#include <string>
#include <vector>

namespace kestrune::testing {

// A shown shortcut editor page listing all commands, over stored assignments a test replaces.
class EditorPageTest : public KeyboardTest {
protected:
    EditorPageTest() {
        model = KeyboardAssignmentsModel::make("", true);
        model->pageShown();
        sim().settle();
    }
    // Stores these keys, remaps and switched-off ids, and lets the page read them.
    void storeState(const AssignedShortcuts& commands, std::vector<KeyboardRemap> remaps = {},
                    std::vector<std::string> disabled = {}) {
        ShortcutStoreState state;
        state.commands = commands;
        state.disabled = std::move(disabled);
        state.remaps = std::move(remaps);
        store(state);
        model->refreshAssignments();
    }
    std::shared_ptr<KeyboardAssignmentsModel> model;
};

}  // namespace kestrune::testing
