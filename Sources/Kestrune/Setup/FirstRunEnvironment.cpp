/*
 * Supplies the operations that the setup machine runs on, each as a replaceable function over the
 * platform, the plug-in installer and the application's shared services. live() builds the set
 * once; its functions share one installer through a shared pointer, so copies of the environment
 * work on the same installer, cached install time and heartbeat monitor. Several of them run on
 * every tick and so avoid repeated file reads, while install and retireLegacy report failure as a
 * returned error, with an empty result for success.
 */
#include "Kestrune/Setup/FirstRunEnvironment.hpp"

#include "CorrectionFeature/AccessibilityPromptGate.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/FileStamp.hpp"
#include "Kestrune/Setup/ConnectionSetupView.hpp"
#include "Kestrune/Connection/HeartbeatMonitor.hpp"
#include "Kestrune/Connection/LightroomPluginEnabler.hpp"
#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/EventMonitor/EventTapHealth.hpp"
#include "Kestrune/Observation/FrontmostApplication.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Foundation/SettingsWindowState.hpp"
#include "Kestrune/Setup/PermissionHelperPanel.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/Platform.hpp"

#include <memory>

namespace kestrune {

namespace {

constexpr const char* kLightroom = LightroomClassic::kBundleIdentifier;

void postShowSettings() { Platform::current().notifications.post(ShellNotifications::kestruneSettings); }

// Posts the Plug-in Manager shortcut into the session: a key-down and a key-up without an event
// source, carrying the own-event tag so that our taps let it pass.
void postPluginManagerShortcut() {
    auto& taps = Platform::current().eventTaps;
    for (bool down : {true, false}) {
        auto event = taps.createKeyboardEvent(FirstRunEnvironment::kPluginManagerKey, down);
        if (!event) return;
        event->setFlags(FirstRunEnvironment::kPluginManagerFlags);
        event->setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
        taps.postToSession(*event);
    }
}

// Tests the permission by use: a listen-only tap for key-down events is created, and getting none
// means listening does not work. The tap passes everything through and is invalidated at once, so
// no keys are observed beyond the test.
bool probeInputMonitoring() {
    auto tap = Platform::current().eventTaps.createListenOnlyTap(
        SessionEventType::maskBit(SessionEventType::keyDown), [](std::uint32_t, SessionEvent&) { return TapVerdict::pass; });
    if (!tap) return false;
    tap->invalidate();
    return true;
}

}  // namespace

double FirstRunEnvironment::defaultNow() { return Platform::current().clock.now(); }

// Takes the first instance when several run, and gives null when there is none, so callers must
// test the result.
RunningApplicationPtr FirstRunEnvironment::lightroom() {
    auto running = Platform::current().workspace.runningApplications(kLightroom);
    return running.empty() ? nullptr : running.front();
}

FirstRunEnvironment FirstRunEnvironment::live() {
    // One installer for every operation that reads or changes the installed plug-in.
    auto installer = std::make_shared<const PluginInstaller>(PluginInstaller::bundled());
    // Handed on as a function rather than a value, so the installation gets the state at the
    // moment it asks, not the one from when the environment was built.
    auto lightroomRuns = [] { return lightroom() != nullptr; };

    FirstRunEnvironment env;
    env.capture = [] { return ConnectionDiagnostics::capture(); };
    env.now = defaultNow;
    env.lightroomLaunchDate = []() -> std::optional<double> {
        auto app = lightroom();
        if (!app) return std::nullopt;
        return app->launchDate();
    };
    // Asked on every tick: the record is read again only when its file's stamp changed, and the
    // earlier plug-in's place is made once.
    auto installedAt = std::make_shared<StampedAnswer<std::optional<double>>>();
    // The record's path is worked out once, when the environment is built, and captured by value.
    // `read` tells the cache whether the answer may be kept for the file's present stamp.
    env.pluginInstalledAt = [installer, installedAt, record = installer->installationRecord().native()] {
        return installedAt->get(record, [&](bool& read) {
            auto at = installer->installedAt();
            // A record that is there but gives no time is read again next time.
            read = at.has_value();
            return at;
        });
    };
    env.legacyPluginPresent = [previous = installer->previousPlugin()] {
        return PluginInstaller::previousPluginPresentAt(previous);
    };
    env.install = [installer, lightroomRuns](const std::optional<std::string>& version) -> std::optional<SetupError> {
        auto installed = PluginInstallation::run(*installer, version, lightroomRuns);
        // Turns the installer's result round: an error becomes the returned value and success
        // becomes an empty optional, the form in which runInstall expects it.
        if (!installed) return SetupError(installed.error());
        return std::nullopt;
    };
    env.retireLegacy = [installer]() -> std::optional<SetupError> {
        if (!installer->retirePrevious()) return SetupError(FirstRunError::legacyNotMoved);
        return std::nullopt;
    };
    env.quitLightroom = [] {
        // Asks every running instance to quit and does not wait. The autopilot learns of the exit
        // from a later check, so a Lightroom held open by a dialog simply leaves the close request
        // pending.
        for (auto& app : Platform::current().workspace.runningApplications(kLightroom)) app->terminate();
    };
    env.activateLightroom = [] {
        if (auto app = lightroom()) app->activate(true);
    };
    env.openLightroom = [] { ConnectionSetupView::openLightroom(); };
    env.openPluginManager = [] {
        auto app = lightroom();
        if (!app) return;
        // The shortcut goes to whichever application is in front, so Lightroom is activated first
        // and given kPluginManagerDelay to come forward. The second test, after the delay, keeps
        // the keys from reaching another application if the user has switched meanwhile.
        app->activate(true);
        Platform::current().mainLoop.asyncAfter(kPluginManagerDelay, [] {
            if (FrontmostApplication::shared().isLightroom()) postPluginManagerShortcut();
        });
    };
    env.open = [](const std::string& url) { Platform::current().workspace.open(url); };
    env.reveal = [](const std::filesystem::path& path) { Platform::current().workspace.selectInFileViewer(path); };
    env.pluginFolder = [installer] {
        std::error_code error;
        const auto bundle = installer->destination();
        // symlink_status looks at the link itself, so a plug-in installed as a link counts as
        // present even if its target is gone. If nothing is there, or the look-up fails, the
        // modules folder is shown instead. The call comes before the test of `error`, which it
        // fills in.
        return std::filesystem::symlink_status(bundle, error).type() != std::filesystem::file_type::not_found && !error
                   ? bundle
                   : installer->modulesFolder();
    };
    env.tapFailed = [] { return EventTapHealth::clickTapFailed(); };
    env.location = [] {
        auto& platform = Platform::current();
        return AppInstallLocation::classify(platform.mainBundle.bundlePath().string(), platform.home.home.string());
    };
    env.otherCopies = [] {
        auto& platform = Platform::current();
        std::vector<RunningApplicationPtr> copies;
        auto own = platform.workspace.currentApplication();
        auto identifier = platform.mainBundle.bundleIdentifier();
        // Copies are found by bundle identifier, so without one there is nothing to search for and
        // the list stays empty.
        if (!identifier || identifier->empty()) return copies;
        for (auto& app : platform.workspace.runningApplications(*identifier)) {
            // This process has the same identifier as its copies and is told apart by its process
            // number. Without this test the quitOtherCopy action would end the application itself.
            if (own && app->processIdentifier() == own->processIdentifier()) continue;
            copies.push_back(app);
        }
        return copies;
    };
    env.listenAccessWorks = probeInputMonitoring;
    env.checkForUpdates = [] { KestruneUpdater::shared().checkForUpdates(nullptr); };
    env.downloadURL = [] { return KestruneUpdater::shared().manualDownloadURL(); };
    env.settingsVisible = [] { return SettingsWindowState::isVisible(); };
    env.permissionOpened = [] {
        AnalyticsService::shared().action(AnalyticsName::permissionOpened, AnalyticsAction::none, AnalyticsOutcome::none);
    };
    env.enablePlugin = [](EnableCompletion completion) { LightroomPluginEnabler::run(std::move(completion)); };
    env.lightroomFrontmost = [] { return LightroomClassic::isFrontmost(); };
    // Asked on every 2 s tick: the records are read again only when the folder says they changed.
    auto heartbeat = std::make_shared<HeartbeatMonitor>(installer->exchangeFolder());
    env.heartbeatLost = [heartbeat] {
        // A Lightroom that is not running has no heartbeat to lose, and its exit already forces a
        // check. An answer of true makes tick run a full check before its quiet interval is over.
        if (!lightroom()) return false;
        return !heartbeat->fresh(Platform::current().clock.now());
    };
    env.pluginPath = [installer] { return installer->destination().string(); };
    env.copyToClipboard = [](const std::string& text) {
        auto& pasteboard = Platform::current().pasteboard;
        // This discards whatever the user had copied, which is why startEnable copies the path
        // only for an enable the user asked for.
        pasteboard.clearContents();
        pasteboard.setString(text);
    };
    env.stepAside = [] { Platform::current().notifications.post(ShellNotifications::kestruneStepAside); };
    env.returnToApp = [] {
        auto& panel = PermissionHelperPanel::shared();
        // With the helper panel on screen, opening the settings is handed to the panel as the
        // follow-up to its done state. Without it there is nothing to finish, and the settings are
        // requested directly.
        if (!panel.isShown()) {
            postShowSettings();
            return;
        }
        panel.showDone(postShowSettings);
    };
    env.requestAccessibility = [] { AccessibilityPromptGate::request("setup-button"); };
    env.showPermissionHelper = [] { PermissionHelperPanel::shared().show(); };
    env.hidePermissionHelper = [] { PermissionHelperPanel::shared().hide(); };
    return env;
}

}  // namespace kestrune
