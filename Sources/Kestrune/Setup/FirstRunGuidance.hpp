#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The setup actions, each offered as a button with its label.
enum class FirstRunAction {
    installNow,
    closeLightroomAndInstall,
    restartLightroom,
    openLightroom,
    openPluginManager,
    bringLightroomForward,
    cancelLightroomClose,
    openAccessibilitySettings,
    openInputMonitoringSettings,
    enablePlugin,
    copyPluginPath,
    showPluginFolder,
    showAppInFinder,
    quitOtherCopy,
    checkForUpdates,
    downloadApp,
    getLightroom,
    openCreativeCloud,
};

// The button title of an action.
std::string_view label(FirstRunAction action);
// Every action, in order.
const std::vector<FirstRunAction>& allFirstRunActions();

// What setup tells the user now.
struct FirstRunGuidance {
    // In order of urgency.
    enum class Level { ready, idle, working, action, attention };
    Level level = Level::idle;
    std::string title;
    std::string detail;  // may be empty
    std::optional<FirstRunAction> primary;
    std::optional<FirstRunAction> secondary;
    // How long setup has waited for the plug-in and after how long it reloads it (whole
    // seconds); both present or both absent.
    std::optional<int> waited;
    std::optional<int> waitLimit;

    bool operator==(const FirstRunGuidance&) const = default;

    // Titles that the shell and the plug-in status menu compare exactly.
    static constexpr const char* kTurningPluginOn = "Turning the plug-in on in Lightroom\u2026";
    static constexpr const char* kWaitingForPlugin = "Waiting for Kestrune to start in Lightroom\u2026";
    static constexpr const char* kNotInPluginList = "Kestrune is not in Lightroom's plug-in list";
    static constexpr const char* kStartedBeforeInstall = "Lightroom started before the plug-in was installed";
};

// A side notice of setup. With an argument, the detail holds one "%@" for it.
struct FirstRunNotice {
    std::string title;  // also its identity
    std::string detail;
    FirstRunAction action = FirstRunAction::showAppInFinder;
    std::optional<std::string> argument;
    bool operator==(const FirstRunNotice&) const = default;

    // The detail with the argument in place of its "%@", taken literally (never as a format).
    std::string detailText() const;
};

}  // namespace kestrune
