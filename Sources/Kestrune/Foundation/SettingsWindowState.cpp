/*
 * Scans the application's own windows afresh on each call, stopping at the first match; an empty
 * list gives false.
 */
#include "Kestrune/Foundation/SettingsWindowState.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

bool SettingsWindowState::isVisible() {
    for (const auto& window : Platform::current().windowServer.ownWindows()) {
        if (window.identifier == identifier && window.visible && !window.miniaturized) return true;
    }
    return false;
}

}  // namespace kestrune
