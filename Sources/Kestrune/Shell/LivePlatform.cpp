/*
 * Builds the platform that the application runs on, backed by a simulated Mac. The home folder is
 * settled first, since storage, logs and the simulated Mac take their paths from it. The members
 * are then put together in order of need and handed over as one PlatformCore.
 */
#include "Kestrune/Shell/LivePlatform.hpp"

#include <cstdlib>

namespace kestrune {

std::filesystem::path LivePlatform::homeFor(const std::vector<std::string>& arguments) {
    // The first --home that has a value wins. The bound stops one short, so a trailing --home
    // without a value is passed over here.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--home") return std::filesystem::absolute(arguments[i + 1]);
    }
    // Set but empty counts as unset, here and for the two variables below.
    if (const char* home = std::getenv("KESTRUNE_HOME"); home && *home) return std::filesystem::absolute(home);
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data = xdg;
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        data = std::filesystem::path(user) / ".local" / "share";
    } else {
        data = std::filesystem::temp_directory_path();
    }
    // These subfolders belong to the default location only; a path from --home or KESTRUNE_HOME is
    // used as given.
    return data / "Kestrune" / "SimulatedSession" / "home";
}

LivePlatform::LivePlatform(Options options) {
    HomeFolders home{homeFor(options.arguments)};
    Files::createDirectory(home.preferences(), 0700);
    for (auto* center : {&notifications_, &workspaceNotifications_, &distributedNotifications_}) {
        // Set before storage and the simulated Mac receive the centers.
        center->setMainLoop(&runLoop_);
    }
    storage_ = std::make_unique<UserDefaultsStorage>(home.preferences(), notifications_);
    log_.addSink(LogRouter::standardErrorSink());
    log_.addSink(LogRouter::fileSink(home.logs() / "Kestrune.log"));
    bundle_ = std::make_unique<Bundle>(Bundle::forExecutable(options.executable));

    launch_.arguments = options.arguments;
    for (std::size_t i = 0; i + 1 < options.arguments.size(); ++i) {
        if (options.arguments[i] != "--launched-as") continue;
        const std::string& kind = options.arguments[i + 1];
        AppleEvent event;
        // A repeated option overwrites the event, so the last one counts. Another kind still sets
        // an event, with propertyData left as constructed.
        if (kind == "login") event.propertyData = "lgit";
        if (kind == "service") event.propertyData = "svit";
        launch_.currentAppleEvent = event;
    }

    mac_ = std::make_unique<SimulatedMac>(clock_, nullptr, workspaceNotifications_, distributedNotifications_,
                                          home.home.parent_path(), home.preferences());
    mac_->lightroom().install();
    // Storage and bundle are dereferenced here, so both must exist by now.
    platform_ = mac_->makePlatform(PlatformCore{clock_, runLoop_, queues_, notifications_, workspaceNotifications_,
                                                distributedNotifications_, *storage_, home, log_, *bundle_, launch_,
                                                processes_, archiveTool_, https_, crashReporting_});
}

LivePlatform::~LivePlatform() = default;

}  // namespace kestrune
