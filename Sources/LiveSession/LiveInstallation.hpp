#pragma once

#include "LiveSession/Services/ServicesAnnouncement.hpp"
#include "Platform/Bundle.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// Kestrune as installed in the simulated session: "Kestrune.app" in the session's Applications
// folder, the bundle the running application is (the one an update replaces). Its information
// property list, resources, modules and helper are the build's; its executable is a launcher that
// starts the build's program for the session's home folder. It carries the session's own service
// configuration, as a shipped bundle carries the build's.
struct LiveInstallation {
    static constexpr const char* kBundleName = "Kestrune.app";
    // The analytics project token of the session's own analytics service.
    static constexpr const char* kAnalyticsToken = "phc_kestrune_live_session";

    // The installed bundle in `applications`, made from `build` when it is missing or not newer
    // than the build; a newer one (an update installed it) keeps its information property list.
    // Its resources, modules, helper and launcher are written anew either way. None, with the
    // reason in `problem`, when it cannot be made.
    static std::optional<std::filesystem::path> prepare(const Bundle& build, const std::filesystem::path& applications,
                                                        const std::filesystem::path& home, std::string& problem);
    // The launcher: starts `program` with `home` as its home folder and the arguments it was given;
    // while an instance of that home is still ending (a relaunch) it waits for it, ten seconds at most.
    static std::string launcherScript(const std::filesystem::path& program, const std::filesystem::path& home);

    // Writes the services at `host` ("127.0.0.1:<port>") into the installed bundle: the
    // error-report and analytics resources, and once their signing key `updatePublicKey` is known
    // the update settings of its information property list (the feed of its release channel and
    // the key); until then it has no update settings. Without a host it removes them all, so that
    // the application says those services are not connected. A file is written only when what it
    // holds changes. False when a file cannot be written.
    static bool configure(const std::filesystem::path& installed, const std::optional<std::string>& host,
                          const std::optional<std::string>& updatePublicKey = std::nullopt);
    // Points the application's built-in service addresses (feedback, error reports, analytics,
    // updates) at the services at `host`, for the installed platform; without a host they are the
    // build's.
    static void useHosts(const std::optional<std::string>& host);
};

}  // namespace kestrune
