/*
 * Fills a table of functions that tie the shell's start-up and shutdown steps to the application's
 * shared services. Building the table starts nothing: each lambda captures nothing and reaches its
 * service at the moment it is called, so the caller alone decides the order. Most entries forward
 * to a single call, while a few also hand callbacks or settings to a service before it begins
 * work. Because no state lives in the table, it can be copied or have single entries replaced
 * without touching the services.
 */
#include "Kestrune/App/ShellServices.hpp"

#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Analytics/ConsentFlowController.hpp"
#include "Kestrune/Commands/EnglishInputSourceController.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Observation/NativeDevelopReadinessProbe.hpp"
#include "Kestrune/Foundation/AppRelauncher.hpp"
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"
#include "Kestrune/App/LegacyMigration.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Kestrune/Tour/FirstStartTourController.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Kestrune/Updates/UpdateLightroomReturn.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Platform/FileManager.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

ShellServices ShellServices::live() {
    ShellServices s;
    s.runLegacyMigration = [] {
        // The platform is fetched inside the lambda, so the home folder, bundle identifier and
        // clock are those in force when the migration runs, not when live() was called.
        auto& platform = Platform::current();
        LegacyMigration::run(UserDefaults::standard(), &platform.defaults.suite("com.local.Brimwold"), "com.local.Brimwold",
                             platform.mainBundle.bundleIdentifier(), platform.home.home, FileManager::standard(),
                             platform.clock.now());
    };
    // The lookup is the whole operation: shared() is called for its own effect and the result is
    // dropped.
    s.touchFrontmostTracker = [] { FrontmostTracker::shared(); };
    s.registerExclusionDefaults = [](UserDefaults& defaults) { KestruneDefaultSettings::registerExclusionDefaults(defaults); };
    s.prepareCursorHold = [] { ForegroundCursorHold::shared().prepare(); };
    s.endCursorHold = [] { ForegroundCursorHold::shared().endNow(); };
    s.startEventTapWatchdog = [](std::function<void()> onRevoked, std::function<void()> onRegranted) {
        auto& watchdog = EventTapWatchdog::shared();
        // Both handlers are stored before start(), so a change reported as soon as the watchdog
        // runs already finds them. Calling this operation again replaces the earlier pair.
        watchdog.onRevoked = std::move(onRevoked);
        watchdog.onRegranted = std::move(onRegranted);
        watchdog.start();
    };
    s.loadShortcutStore = [](UserDefaults& defaults) { ShortcutStore::load(defaults); };
    s.startUpdater = [] { KestruneUpdater::shared().start(); };
    s.startInputSourceController = [] { EnglishInputSourceController::shared().start(); };
    s.stopInputSourceController = [] { EnglishInputSourceController::shared().stop(); };
    // The two scrubs are separate accessors of one controller class, each with its own operation,
    // so that either can be ordered or replaced alone.
    s.startBrushSizeScrub = [] { BrushSizeScrubController::shared().start(); };
    s.startBrushFeatherScrub = [] { BrushSizeScrubController::feather().start(); };
    s.startPluginUpdateCoordinator = [] { PluginUpdateCoordinator::shared().start(); };
    s.resumeLightroomReturn = [] { UpdateLightroomReturn::shared().resumeAfterPluginUpdate(); };
    s.configureAutopilot = [](SetupCallbacks callbacks) {
        auto& autopilot = FirstRunAutopilot::shared();
        // This only stores the callbacks in the shared autopilot and starts nothing, so it has to
        // run before startAutopilot if they are to be there from the start. The autopilot keeps
        // them afterwards, so whatever they capture must stay valid for as long as they can be
        // called.
        autopilot.retryClickTap = std::move(callbacks.retryClickTap);
        autopilot.permitsAutomaticPluginReload = std::move(callbacks.permitsAutomaticPluginReload);
        autopilot.permitsRequestedPluginReload = std::move(callbacks.permitsRequestedPluginReload);
        autopilot.automaticReloadDelay = std::move(callbacks.automaticReloadDelay);
    };
    s.startAutopilot = [] { FirstRunAutopilot::shared().start(); };
    s.guidanceLevel = [] { return FirstRunAutopilot::shared().guidance->level; };
    s.setTourWidgetFrame = [](std::function<std::optional<Rect>()> frame) {
        // The tour receives a function instead of a rectangle, so it can ask for the widget's
        // place when it needs it; an empty optional says there is no frame to give.
        FirstStartTourController::shared().environment.widgetFrame = std::move(frame);
    };
    s.startTour = [] { FirstStartTourController::shared().start(); };
    s.startExposureCorrection = [] { CorrectionService::shared().start(); };
    s.startWhiteBalanceCorrection = [] { CorrectionService::whiteBalance().start(); };
    s.startCropCorrection = [] { CorrectionService::crop().start(); };
    s.startWidgetFade = [] { WidgetEditingFadeController::shared().start(); };
    s.startTelemetry = [] { TelemetryService::shared().start(); };
    s.startAnalytics = [] { AnalyticsService::shared().start(); };
    s.prepareMenuCatalog = [] { NativeKeyboardMenuCatalog::shared(); };
    s.observeMenuCatalogModule = [](std::optional<int> hostPID, std::optional<std::string> module) {
        NativeKeyboardMenuCatalog::shared().observeModule(hostPID, std::move(module));
    };
    s.startReadinessProbeIfRequested = [] { NativeDevelopReadinessProbe::shared().startIfRequested(); };
    s.relaunch = [] { AppRelauncher::relaunch(); };
    s.showConsentIfNeeded = [](UserDefaults& defaults) {
        // The consent controller is looked up before the flow gets a chance to show anything; its
        // result is not needed here.
        AnalyticsConsentController::shared();
        ConsentFlowController::shared().showIfNeeded(defaults);
    };
    s.setSetupVisible = [](bool visible) { AnalyticsService::shared().setSetupVisible(visible); };
    return s;
}

}  // namespace kestrune
