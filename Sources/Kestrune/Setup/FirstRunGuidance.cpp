#include "Kestrune/Setup/FirstRunGuidance.hpp"

namespace kestrune {

std::string_view label(FirstRunAction action) {
    switch (action) {
    case FirstRunAction::installNow: return "Install plug-in now";
    case FirstRunAction::closeLightroomAndInstall: return "Close Lightroom and install";
    case FirstRunAction::restartLightroom: return "Restart Lightroom";
    case FirstRunAction::openLightroom: return "Open Lightroom";
    case FirstRunAction::openPluginManager: return "Open Plug-in Manager";
    case FirstRunAction::bringLightroomForward: return "Show Lightroom";
    case FirstRunAction::cancelLightroomClose: return "Cancel";
    case FirstRunAction::openAccessibilitySettings: return "Open Accessibility Settings\u2026";
    case FirstRunAction::openInputMonitoringSettings: return "Open Input Monitoring Settings\u2026";
    case FirstRunAction::enablePlugin: return "Enable plug-in";
    case FirstRunAction::copyPluginPath: return "Copy plug-in path";
    case FirstRunAction::showPluginFolder: return "Show plug-in folder";
    case FirstRunAction::showAppInFinder: return "Show in Finder";
    case FirstRunAction::quitOtherCopy: return "Quit the other copy";
    case FirstRunAction::checkForUpdates: return "Check for Updates\u2026";
    case FirstRunAction::downloadApp: return "Download Kestrune again";
    case FirstRunAction::getLightroom: return "Get Lightroom Classic";
    case FirstRunAction::openCreativeCloud: return "Open Creative Cloud";
    }
    return "";
}

const std::vector<FirstRunAction>& allFirstRunActions() {
    static const std::vector<FirstRunAction> all = {
        FirstRunAction::installNow,          FirstRunAction::closeLightroomAndInstall,
        FirstRunAction::restartLightroom,    FirstRunAction::openLightroom,
        FirstRunAction::openPluginManager,   FirstRunAction::bringLightroomForward,
        FirstRunAction::cancelLightroomClose, FirstRunAction::openAccessibilitySettings,
        FirstRunAction::openInputMonitoringSettings, FirstRunAction::enablePlugin,
        FirstRunAction::copyPluginPath,      FirstRunAction::showPluginFolder,
        FirstRunAction::showAppInFinder,     FirstRunAction::quitOtherCopy,
        FirstRunAction::checkForUpdates,     FirstRunAction::downloadApp,
        FirstRunAction::getLightroom,        FirstRunAction::openCreativeCloud,
    };
    return all;
}

std::string FirstRunNotice::detailText() const {
    if (!argument) return detail;
    auto at = detail.find("%@");
    if (at == std::string::npos) return detail;
    return detail.substr(0, at) + *argument + detail.substr(at + 2);
}

}  // namespace kestrune
