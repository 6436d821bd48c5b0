/*
 * Makes the bundle a simulated session runs as and points it at the session's services. prepare
 * lays out the folders, property list, resources and launcher; configure then writes the services'
 * addresses into that bundle, and useHosts sets the same host in the running process. prepare has
 * to come first, because configure edits the Info.plist and the Resources folder it leaves. Since
 * prepare replaces Resources whole, the telemetry and analytics files have to be configured again
 * after it. What lasts between calls is in the bundle's files and in the overrides useHosts sets.
 */
#include "LiveSession/LiveInstallation.hpp"

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "Kestrune/Foundation/AppRelauncher.hpp"
#include "Kestrune/Support/FeedbackDestination.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/Files.hpp"
#include "Platform/UpdateFramework.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// `to` made anew as a copy of `from`; with `linked`, its files are hard links to those of `from`
// where the file system allows it (nothing writes to them: they are replaced whole).
bool replaceFolder(const fs::path& from, const fs::path& to, bool linked, std::string& problem) {
    // The result of this removal is dropped: if old files stay behind, the copy below meets them
    // and reports the error itself. After a failure `to` may be missing or half filled.
    std::error_code error;
    fs::remove_all(to, error);
    error.clear();
    if (linked) {
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
        if (!error) return true;
        // A failed attempt may have linked some files already. They have to go first, because a
        // plain copy without an overwrite option fails on a file that exists.
        fs::remove_all(to, error);
        error.clear();
    }
    fs::copy(from, to, fs::copy_options::recursive, error);
    if (error) problem = "cannot copy " + from.string() + " to " + to.string() + ": " + error.message();
    return !error;
}

}  // namespace

// The loop tries the lock without blocking, up to 100 times 0.1 s apart, and goes on at once when
// the file is absent or the lock is free. The lock is held just while `true` runs, so the program
// can take it itself. Both paths and the program go through quoted, since the shell reads them,
// and exec lets the program take over the shell's process with the arguments unchanged.
std::string LiveInstallation::launcherScript(const fs::path& program, const fs::path& home) {
    const auto lock = HomeFolders{home}.applicationSupport() / "Kestrune.lock";
    return "#!/bin/sh\n"
           "# Kestrune installed in a simulated session: the build's program for the session's home.\n"
           "KESTRUNE_HOME=" + AppRelauncher::quoted(home.string()) + "\n"
           "export KESTRUNE_HOME\n"
           "lock=" + AppRelauncher::quoted(lock.string()) + "\n"
           "waited=0\n"
           "while [ -e \"$lock\" ] && ! flock -n \"$lock\" true 2>/dev/null && [ \"$waited\" -lt 100 ]; do\n"
           "  sleep 0.1\n"
           "  waited=$((waited + 1))\n"
           "done\n"
           "exec " + AppRelauncher::quoted(program.string()) + " \"$@\"\n";
}

std::optional<fs::path> LiveInstallation::prepare(const Bundle& build, const fs::path& applications,
                                                  const fs::path& home, std::string& problem) {
    const fs::path installed = applications / kBundleName;
    const fs::path contents = installed / "Contents";
    if (!Files::createDirectory(contents / "MacOS")) {
        problem = "cannot make " + (contents / "MacOS").string();
        return std::nullopt;
    }
    const Bundle current(installed);
    // Ascending means that the build is older than what is installed: build 120 over installed 130
    // keeps the list, while 130 over 130 copies it again. A bundle without a version, as on the
    // first start, or a build without one gets the copy too.
    const bool keep = current.infoString("CFBundleVersion") && !build.buildVersion().empty() &&
                      StandardVersionComparator().compare(build.buildVersion(), current.buildVersion()) ==
                          VersionOrder::ascending;
    if (!keep) {
        std::error_code error;
        fs::copy_file(build.bundlePath() / "Contents" / "Info.plist", contents / "Info.plist",
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            problem = "cannot copy the build's Info.plist: " + error.message();
            return std::nullopt;
        }
    }
    // The resources, modules and helpers are the build's in either case: an update of the
    // session's own services carries the same ones, and a rebuilt application brings its changed
    // ones at once. The application finds its modules and helpers in the bundle it runs as.
    if (!replaceFolder(build.resourcesPath(), contents / "Resources", false, problem)) return std::nullopt;
    // These two are linked where possible, unlike Resources, which is the folder configure writes
    // into.
    for (const char* folder : {"PlugIns", "Helpers"}) {
        if (!replaceFolder(build.bundlePath() / "Contents" / folder, contents / folder, true, problem)) return std::nullopt;
    }
    // The launcher, like the settings `configure` writes, is written anew at every start: neither
    // waits to reach the disk.
    const fs::path launcher = Bundle(installed).executablePath();
    // The path comes from a Bundle made after the property list was settled, not from `current`,
    // which was read before it. The program itself stays in the build; the bundle holds just this
    // script, which needs mode 0755 to be started.
    if (!Files::writeAtomically(launcher, launcherScript(build.executablePath(), home), 0755,
                                Files::WriteDurability::unsynced)) {
        problem = "cannot write " + launcher.string();
        return std::nullopt;
    }
    return installed;
}

// A failed write does not stop the rest: the remaining files are still tried, and the result tells
// that one of them failed.
bool LiveInstallation::configure(const fs::path& installed, const std::optional<std::string>& host,
                                 const std::optional<std::string>& updatePublicKey) {
    Bundle bundle(installed);
    auto info = bundle.infoDictionary();
    const fs::path resources = bundle.resourcesPath();
    const auto telemetry = resources / (std::string(TelemetryService::kConfigurationResource) + ".json");
    const auto analytics = resources / (std::string(AnalyticsConfiguration::kResourceName) + ".json");
    bool written = true;
    const auto write = [&](const fs::path& file, const std::string& text) {
        // The limit is one byte above the wanted length, so that a longer file cannot pass as
        // equal: for a text of 80 bytes up to 81 are asked for, and a file that merely begins with
        // those 80 differs.
        if (Files::readRegularFile(file, text.size() + 1) == text) return;
        written &= Files::writeAtomically(file, text, 0644, Files::WriteDurability::unsynced);
    };
    // The update keys are taken out first and put back below only with both a host and a key, so
    // values of an earlier start, whose port may differ, cannot survive.
    info.erase(KestruneUpdater::kEnabledKey);
    info.erase(UpdateFrameworkKeys::kFeedURL);
    info.erase(UpdateFrameworkKeys::kPublicKey);
    if (host) {
        const std::string origin = "https://" + *host;
        write(telemetry, nlohmann::json{{"schema", 1}, {"endpoint", origin + TelemetryService::kEndpointPath}}.dump());
        write(analytics, AnalyticsConfiguration{1, kAnalyticsToken, origin}.encoded());
        if (updatePublicKey) {
            const bool beta = bundle.infoString(KestruneUpdater::kReleaseChannelKey) == std::string("beta");
            info[KestruneUpdater::kEnabledKey] = PlistValue(true);
            info[UpdateFrameworkKeys::kFeedURL] = PlistValue(origin + (beta ? "/testing/appcast.xml" : "/appcast.xml"));
            info[UpdateFrameworkKeys::kPublicKey] = PlistValue(*updatePublicKey);
        }
    } else {
        // Removing a file that is not there is no error, so a bundle that was never configured
        // passes through here too.
        std::error_code ignored;
        fs::remove(telemetry, ignored);
        fs::remove(analytics, ignored);
    }
    // `bundle` still holds the list as read at the top, so keys erased and set again to the same
    // values compare equal and nothing is written. A Bundle the caller holds has to be reloaded to
    // see a change.
    if (info != bundle.infoDictionary()) {
        written &= Files::writeAtomically(installed / "Contents" / "Info.plist", PlistValue(info).toXml(), 0644,
                                          Files::WriteDurability::unsynced);
    }
    return written;
}

// The first two overrides take the bare host and the others an address with its scheme, the
// telemetry one with its path added. None is passed on to all four, which clears an earlier
// override.
void LiveInstallation::useHosts(const std::optional<std::string>& host) {
    const auto origin = host ? std::optional<std::string>("https://" + *host) : std::nullopt;
    FeedbackDestination::overrideHost(host);
    KestruneUpdater::overrideUpdateHost(host);
    AnalyticsConfiguration::overrideBuiltInOrigin(origin);
    TelemetryService::shared().overrideBuiltInEndpoint(origin ? std::optional(*origin + TelemetryService::kEndpointPath)
                                                              : std::nullopt);
}

}  // namespace kestrune
