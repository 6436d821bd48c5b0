/*
 * Recognises the commands that stand for the crop, removal and masking tools, by id first and
 * then, for a command without a menu path, by its exact title; other commands give no tool.
 */
#include "Kestrune/Keyboard/KeyboardToolToggle.hpp"

#include "Kestrune/Keyboard/KeyboardCommand.hpp"

namespace kestrune {

std::optional<KeyboardToolToggle> assignedCommand(const KeyboardCommand& command) {
    if (command.id == "crop") return KeyboardToolToggle::crop;
    if (command.id == "dust") return KeyboardToolToggle::remove;
    if (command.id == "masking") return KeyboardToolToggle::masking;
    // A menu item that happens to carry one of these titles stays a plain menu command.
    if (!command.menuPath) {
        if (command.title == "Select the Crop tool (from any module)") return KeyboardToolToggle::crop;
        if (command.title == "Select the Spot Removal tool") return KeyboardToolToggle::remove;
        if (command.title == "Open / close Masking") return KeyboardToolToggle::masking;
    }
    return std::nullopt;
}

}  // namespace kestrune
