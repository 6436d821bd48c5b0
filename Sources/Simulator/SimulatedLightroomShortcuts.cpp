#include "Simulator/SimulatedLightroom.hpp"

#include "Platform/SessionEvent.hpp"

namespace kestrune {

void SimulatedLightroom::receivedKey(const SessionEvent& event) {
    // Option-Shift-Command-comma opens the Plug-in Manager, as its menu item does (and as that
    // item's switches allow).
    if (event.type() != SessionEventType::keyDown || event.keyCode() != 43) return;
    constexpr std::uint64_t keys = SessionEventFlags::shift | SessionEventFlags::option | SessionEventFlags::command;
    if ((event.flags() & SessionEventFlags::modifierKeys) != keys) return;
    const auto& switches = menus_->switches();
    const std::string item = "File/Plug-in Manager...";
    if (switches.pressIgnored.count(item) || switches.pressFails.count(item) || switches.disabled.count(item)) return;
    openPluginManager();
}

}  // namespace kestrune
