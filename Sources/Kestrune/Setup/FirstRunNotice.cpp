/*
 * Works out from its path where the app is running, and builds the notices about that place, other
 * running copies and Input Monitoring. The notices are independent of each other, so none, one or
 * all three can appear, in that fixed order.
 */
#include "Kestrune/Setup/FirstRunNotice.hpp"

namespace kestrune {

// The first match wins, so the order matters: a build folder inside Applications counts as
// applications, not development. `home` must come without a trailing slash, because each folder
// begins with one: /Users/me and /Downloads/ join to /Users/me/Downloads/.
AppInstallLocation AppInstallLocation::classify(std::string_view path, std::string_view home) {
    const std::string homeText(home);
    auto under = [&](const std::string& folder) { return path.starts_with(homeText + folder); };
    // Searched for anywhere in the path, since the folders in front of it vary.
    if (path.find("/AppTranslocation/") != std::string_view::npos) return AppInstallLocation::translocated;
    if (path.starts_with("/Volumes/")) return AppInstallLocation::diskImage;
    if (path.starts_with("/Applications/") || under("/Applications/")) return AppInstallLocation::applications;
    if (path.find("/.build/") != std::string_view::npos || path.find("/DerivedData/") != std::string_view::npos) {
        return AppInstallLocation::development;
    }
    if (under("/Downloads/")) return AppInstallLocation::downloads;
    if (under("/Desktop/")) return AppInstallLocation::desktop;
    return AppInstallLocation::other;
}

// Fills in the first %@ only. Without an argument or a placeholder the text is returned unchanged.
std::string FirstRunNotice::detailText() const {
    if (!argument) return detail;
    const auto at = detail.find("%@");
    if (at == std::string::npos) return detail;
    return detail.substr(0, at) + *argument + detail.substr(at + 2);
}

std::vector<FirstRunNotice> FirstRunNotice::current(AppInstallLocation location,
                                                    const std::vector<std::string>& otherCopies,
                                                    std::optional<bool> listenAccessWorks) {
    std::vector<FirstRunNotice> notices;
    switch (location.value) {
    case AppInstallLocation::diskImage:
    case AppInstallLocation::translocated:
    case AppInstallLocation::downloads:
    case AppInstallLocation::desktop:
        notices.push_back({"Kestrune is not in the Applications folder",
                           "Updates, the Accessibility permission and starting at login work reliably only from the "
                           "Applications folder. Quit Kestrune, drag it to Applications and open it from there.",
                           FirstRunAction::showAppInFinder, std::nullopt});
        break;
    case AppInstallLocation::applications:
    case AppInstallLocation::development:
    case AppInstallLocation::other: break;
    }
    // One notice covers any number of copies and names the first.
    if (!otherCopies.empty()) {
        notices.push_back({"Another copy of Kestrune is running",
                           "Another copy is running from %@. Two copies handle the keyboard twice. Quit the other one.",
                           FirstRunAction::quitOtherCopy, otherCopies.front()});
    }
    // An absent value means the state is unknown and gives no notice; only a definite false does.
    if (listenAccessWorks && !*listenAccessWorks) {
        notices.push_back({"Input Monitoring is off",
                           "Without it Kestrune cannot keep the pointer still during Quick Edit. Everything else "
                           "works. Allow Kestrune under Privacy & Security, Input Monitoring.",
                           FirstRunAction::openInputMonitoringSettings, std::nullopt});
    }
    return notices;
}

}  // namespace kestrune
