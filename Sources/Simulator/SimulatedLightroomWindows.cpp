/*
 * Keeps an Accessibility window node and a window server entry paired under one window number, so
 * both appear and disappear together.
 */
#include "Simulator/SimulatedLightroom.hpp"

#include <algorithm>

namespace kestrune {

SimulatedApplicationPtr SimulatedLightroom::restart(bool activate) {
    quit();
    return start(activate);
}

int SimulatedLightroom::openWindow(const Rect& frame, const std::string& title, int layer) {
    // With no application node there is nothing to attach the window to; 0 is returned and neither
    // half is created.
    if (!app_) return 0;
    auto window = app_->addChild(AXRole::window);
    window->set(AXAttribute::subrole, AXSubrole::standardWindow)
        ->set(AXAttribute::title, title)
        ->set(AXAttribute::minimized, false)
        ->setFrame(frame);
    SimulatedWindow entry;
    entry.ownerPID = pid_;
    entry.ownerName = kName;
    entry.layer = layer;
    entry.bounds = frame;
    entry.name = title;
    int number = windowServer_.addWindow(entry);
    openedWindows_.emplace_back(number, window);
    return number;
}

void SimulatedLightroom::closeWindow(int number) {
    auto found = std::find_if(openedWindows_.begin(), openedWindows_.end(),
                              [number](const auto& entry) { return entry.first == number; });
    // An unknown or already closed number is ignored, so closing twice does no harm to the other
    // windows.
    if (found == openedWindows_.end()) return;
    found->second->destroy();
    windowServer_.removeWindow(number);
    openedWindows_.erase(found);
}

}  // namespace kestrune
