#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunError.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The setup actions, each offered as a button with its label. The text form of each is its case name.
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
// The case name of an action.
std::string_view toString(FirstRunAction action);
// Every action, in order.
const std::vector<FirstRunAction>& allFirstRunActions();

// Why an installation failed, as setup tells the user.
struct FirstRunFailure {
    enum class Kind { other, foreignPlugin, unknownLegacyModule, bundleDamaged };
    Kind kind = Kind::other;
    std::string message;  // for `other`: the error's own sentence

    bool operator==(const FirstRunFailure&) const = default;

    static FirstRunFailure other(std::string message) { return {Kind::other, std::move(message)}; }
    // The failure an error of the installation chain stands for.
    static FirstRunFailure classify(const SetupError& error);
};

// Setup's own progress, handed to the guidance with each connection check.
struct FirstRunContext {
    // The latest installation attempt.
    struct Install {
        enum class Kind { failed, idle, installed };
        Kind kind = Kind::idle;
        FirstRunFailure failure;  // for `failed`

        static Install idle() { return {}; }
        static Install installed() { return {Kind::installed, {}}; }
        static Install failed(FirstRunFailure failure) { return {Kind::failed, std::move(failure)}; }
        bool operator==(const Install& other) const {
            return kind == other.kind && (kind != Kind::failed || failure == other.failure);
        }
    };
    // Switching the plug-in on through Lightroom's Plug-in Manager.
    struct PluginEnable {
        enum class Kind { running, idle, notListed, couldNotOperate };
        Kind kind = Kind::idle;
        double since = 0;     // for `running`: when it started (Unix seconds)
        bool copied = false;  // for `notListed`: the plug-in's path was put on the pasteboard

        static PluginEnable idle() { return {}; }
        static PluginEnable running(double since) { return {Kind::running, since, false}; }
        static PluginEnable notListed(bool copied) { return {Kind::notListed, 0, copied}; }
        static PluginEnable couldNotOperate() { return {Kind::couldNotOperate, 0, false}; }
        bool operator==(const PluginEnable& other) const {
            if (kind != other.kind) return false;
            if (kind == Kind::running) return since == other.since;
            if (kind == Kind::notListed) return copied == other.copied;
            return true;
        }
    };

    double now = 0;
    double issueSince = 0;
    std::optional<double> lightroomLaunchedAt;
    std::optional<double> pluginInstalledAt;
    PluginEnable enable;
    Install install;
    std::optional<double> closeRequestedAt;
    bool tapFailed = false;
    bool legacyPluginPresent = false;
    double reloadDelay = 0;  // seconds; 0 unless the plug-in is awaited

    bool operator==(const FirstRunContext&) const = default;
};

// What setup tells the user now: one message with up to two actions and, while something is
// under way, how long it has waited and for how long it will.
struct FirstRunGuidance {
    // In order of urgency.
    enum class Level { ready, idle, working, action, attention };
    Level level = Level::idle;
    std::string title;
    std::string detail;  // may be empty
    std::optional<FirstRunAction> primary;
    std::optional<FirstRunAction> secondary;
    // Whole seconds, never negative.
    std::optional<int> waited;
    std::optional<int> waitLimit;

    bool operator==(const FirstRunGuidance&) const = default;

    // The wait as its bar shows it, `value` of `total` (the wait, at most its limit, of a limit of at
    // least 1), with the line "Waiting… n of m s" (the limit as it is).
    struct WaitProgress {
        int value = 0;
        int total = 1;
        std::string text;
        bool operator==(const WaitProgress&) const = default;
    };
    // Only with both counters.
    std::optional<WaitProgress> waitProgress() const;

    // The guidance for a connection check and setup's progress. Pure.
    static FirstRunGuidance make(const ConnectionSnapshot& snapshot, const FirstRunContext& context);
    // What shows before the first check.
    static FirstRunGuidance checking();

    // Whole seconds from `since` to `now`: 0 when negative, the fraction dropped.
    static int wholeSeconds(double now, double since);

    // Titles that other surfaces compare exactly.
    static constexpr const char* kTurningPluginOn = "Turning the plug-in on in Lightroom\u2026";
    static constexpr const char* kWaitingForPlugin = "Waiting for Kestrune to start in Lightroom\u2026";
    static constexpr const char* kNotInPluginList = "Kestrune is not in Lightroom's plug-in list";
    static constexpr const char* kStartedBeforeInstall = "Lightroom started before the plug-in was installed";
    static constexpr const char* kPermissionRefused = "macOS is not accepting the Accessibility permission";
};

std::string_view toString(FirstRunGuidance::Level level);

}  // namespace kestrune
