#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Connection/PluginManagerDriver.hpp"
#include "Kestrune/Setup/FirstRunError.hpp"
#include "Kestrune/Setup/FirstRunNotice.hpp"
#include "Platform/Workspace.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Every system operation of first-run setup, as a record of functions, so that setup runs
// against a fake record as well as against the system. Every operation is called on the main
// thread. `live()` binds them to the current platform. Times are wall-clock Unix seconds.
struct FirstRunEnvironment {
    using EnableCompletion = std::function<void(PluginManagerDriver::Result)>;

    std::function<ConnectionSnapshot()> capture;
    std::function<double()> now = defaultNow;
    std::function<std::optional<double>()> lightroomLaunchDate;
    std::function<std::optional<double>()> pluginInstalledAt;
    std::function<bool()> legacyPluginPresent;
    // The installation chain for Lightroom's version; the first error it meets, or none.
    std::function<std::optional<SetupError>(const std::optional<std::string>& lightroomVersion)> install;
    // Moves the earlier plug-in to a backup; legacyNotMoved when it could not.
    std::function<std::optional<SetupError>()> retireLegacy;
    std::function<void()> quitLightroom;
    std::function<void()> activateLightroom;
    std::function<void()> openLightroom;
    std::function<void()> openPluginManager;
    std::function<void(const std::string& url)> open;
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<std::filesystem::path()> pluginFolder;
    std::function<bool()> tapFailed;
    std::function<AppInstallLocation()> location;
    std::function<std::vector<RunningApplicationPtr>()> otherCopies;
    std::function<bool()> listenAccessWorks;
    std::function<void()> checkForUpdates;
    // The manual download page; none when the build has no update host.
    std::function<std::optional<std::string>()> downloadURL;
    std::function<bool()> settingsVisible;
    std::function<void()> permissionOpened;
    // The completion runs exactly once, on the main thread (before this returns when the
    // Plug-in Manager cannot be reached at all).
    std::function<void(EnableCompletion)> enablePlugin;
    std::function<bool()> lightroomFrontmost;
    std::function<bool()> heartbeatLost;
    std::function<std::string()> pluginPath;
    std::function<void(const std::string& text)> copyToClipboard;
    std::function<void()> stepAside;
    std::function<void()> returnToApp;
    std::function<void()> requestAccessibility;
    std::function<void()> showPermissionHelper;
    std::function<void()> hidePermissionHelper;

    // The operations of the system.
    static FirstRunEnvironment live();
    // The running Lightroom, or none.
    static RunningApplicationPtr lightroom();
    // The platform clock's wall time.
    static double defaultNow();

    static constexpr const char* accessibilityURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr const char* inputMonitoringURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent";
    static constexpr const char* lightroomPage = "https://www.adobe.com/products/photoshop-lightroom-classic.html";
    static constexpr const char* creativeCloud = "https://creativecloud.adobe.com/apps/all/desktop/updates";

    // The Plug-in Manager shortcut: Option-Shift-Command-comma.
    static constexpr std::uint16_t kPluginManagerKey = 43;
    static constexpr std::uint64_t kPluginManagerFlags = 0x1A0000;
    // How long after bringing Lightroom forward the shortcut is posted.
    static constexpr double kPluginManagerDelay = 0.5;
};

}  // namespace kestrune
