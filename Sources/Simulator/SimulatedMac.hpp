#pragma once

#include "Platform/IcuTextServices.hpp"
#include "Platform/Platform.hpp"
#include "Platform/VirtualTime.hpp"
#include "Simulator/SimulatedAccessibility.hpp"
#include "Simulator/SimulatedEventStream.hpp"
#include "Simulator/SimulatedFilePanels.hpp"
#include "Simulator/SimulatedKeyboardInputSources.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedMenus.hpp"
#include "Simulator/SimulatedPanels.hpp"
#include "Simulator/SimulatedPasteboard.hpp"
#include "Simulator/SimulatedScreenCapture.hpp"
#include "Simulator/SimulatedSession.hpp"
#include "Simulator/SimulatedSettingsApp.hpp"
#include "Simulator/SimulatedSystemSettings.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

#include <filesystem>
#include <memory>

namespace kestrune {

// The simulated macOS side of a platform: the session (applications, trust, the application
// object), its event stream (taps, posted events, global monitors), the window server,
// Accessibility trees, keyboard input sources, the session's settings, text services, screen
// capture, menus and the status bar, panels, open and save panels, and Lightroom Classic. Tests
// run it on virtual time; the application runs it on real time.
class SimulatedMac {
public:
    // `virtualClock` is the clock to spend Accessibility latency on; null on real time.
    SimulatedMac(const Clock& clock, VirtualClock* virtualClock, NotificationCenter& workspaceNotifications,
                 NotificationCenter& distributedNotifications, const std::filesystem::path& systemRoot,
                 const std::filesystem::path& preferences);

    // The platform record over `core` and this simulation.
    std::unique_ptr<Platform> makePlatform(const PlatformCore& core);

    SimulatedSession& session() { return *session_; }
    SimulatedEventStream& eventStream() { return *eventStream_; }
    SimulatedWindowServer& windowServer() { return *windowServer_; }
    SimulatedAccessibility& accessibility() { return *accessibility_; }
    SimulatedKeyboardInputSources& keyboardInputSources() { return *inputSources_; }
    SimulatedLightroom& lightroom() { return *lightroom_; }
    SimulatedSystemSettings& systemSettings() { return *systemSettings_; }
    TextServices& textServices() { return *text_; }
    SimulatedScreenCapture& screenCapture() { return *screenCapture_; }
    SimulatedMenus& menus() { return *menus_; }
    SimulatedPanels& panels() { return *panels_; }
    SimulatedFilePanels& filePanels() { return *filePanels_; }
    SimulatedPasteboard& pasteboard() { return *pasteboard_; }
    // The system's settings application (System Settings or System Preferences).
    SimulatedSettingsApp& settingsApp() { return *settingsApp_; }

private:
    std::unique_ptr<SimulatedSession> session_;
    std::unique_ptr<SimulatedEventStream> eventStream_;
    std::unique_ptr<SimulatedWindowServer> windowServer_;
    std::unique_ptr<SimulatedAccessibility> accessibility_;
    std::unique_ptr<SimulatedKeyboardInputSources> inputSources_;
    std::unique_ptr<SimulatedLightroom> lightroom_;
    std::unique_ptr<SimulatedSystemSettings> systemSettings_;
    std::unique_ptr<IcuTextServices> text_;  // ICU's, in the simulated session's locale
    std::unique_ptr<SimulatedScreenCapture> screenCapture_;
    std::unique_ptr<SimulatedMenus> menus_;
    std::unique_ptr<SimulatedPanels> panels_;
    std::unique_ptr<SimulatedFilePanels> filePanels_;
    std::unique_ptr<SimulatedPasteboard> pasteboard_;
    std::unique_ptr<SimulatedSettingsApp> settingsApp_;
};

}  // namespace kestrune
