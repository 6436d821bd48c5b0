/*
 * Declares the table of operations through which the shell reaches its services, so that the
 * caller depends on function signatures and not on the service classes. An entry is a plain
 * replaceable function; settings and callbacks travel as arguments, and the caller keeps the order
 * between entries that belong together.
 */
#pragma once

#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Platform/Geometry.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// A forward declaration is enough, since the signatures below use it by reference only.
class UserDefaults;

// The callbacks the shell hands to first-run setup.
struct SetupCallbacks {
    std::function<void()> retryClickTap;
    std::function<bool()> permitsAutomaticPluginReload;
    std::function<bool()> permitsRequestedPluginReload;
    // A function and not a number, so the delay can differ from one call to the next.
    std::function<double()> automaticReloadDelay;
};

// Every service the application delegate starts or calls during start-up and termination,
// as operations. `live()` binds them to the application's services; tests wrap them to
// watch the order or to replace one.
struct ShellServices {
    // Entries start out empty, and calling an empty std::function throws std::bad_function_call,
    // so a table built by hand must fill each entry that will be invoked.
    std::function<void()> runLegacyMigration;
    std::function<void()> touchFrontmostTracker;
    std::function<void(UserDefaults&)> registerExclusionDefaults;
    std::function<void()> prepareCursorHold;
    std::function<void()> endCursorHold;
    std::function<void(std::function<void()> onRevoked, std::function<void()> onRegranted)> startEventTapWatchdog;
    std::function<void(UserDefaults&)> loadShortcutStore;
    std::function<void()> startUpdater;
    std::function<void()> startInputSourceController;
    std::function<void()> stopInputSourceController;
    std::function<void()> startBrushSizeScrub;
    std::function<void()> startBrushFeatherScrub;
    std::function<void()> startPluginUpdateCoordinator;
    std::function<void()> resumeLightroomReturn;
    // Hands over the callbacks without starting setup; call it before startAutopilot.
    std::function<void(SetupCallbacks)> configureAutopilot;
    std::function<void()> startAutopilot;
    std::function<FirstRunGuidance::Level()> guidanceLevel;
    std::function<void(std::function<std::optional<Rect>()>)> setTourWidgetFrame;
    std::function<void()> startTour;
    std::function<void()> startExposureCorrection;
    std::function<void()> startWhiteBalanceCorrection;
    std::function<void()> startCropCorrection;
    std::function<void()> startWidgetFade;
    std::function<void()> startTelemetry;
    std::function<void()> startAnalytics;
    std::function<void()> prepareMenuCatalog;
    std::function<void(std::optional<int> hostPID, std::optional<std::string> module)> observeMenuCatalogModule;
    std::function<void()> startReadinessProbeIfRequested;
    std::function<void()> relaunch;
    std::function<void(UserDefaults&)> showConsentIfNeeded;
    std::function<void(bool)> setSetupVisible;

    // Returns a fresh table by value, so replacing an entry in one copy leaves other tables
    // unchanged.
    static ShellServices live();
};

}  // namespace kestrune
