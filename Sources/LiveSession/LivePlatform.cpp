#include "LiveSession/LivePlatform.hpp"

#include "Kestrune/Foundation/AppRelauncher.hpp"
#include "Kestrune/Updates/UpdateWindow.hpp"
#include "LiveSession/LiveInstallation.hpp"
#include "Platform/Logger.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

#include <cstdlib>

namespace kestrune {
namespace {

// The services answer within a few hundred milliseconds, the first start (which makes their keys)
// included; a start that waits longer for them goes on without them.
constexpr double kServicesWait = 5;

}  // namespace

std::filesystem::path LivePlatform::homeFor(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--home") return std::filesystem::absolute(arguments[i + 1]);
    }
    if (const char* home = std::getenv("KESTRUNE_HOME"); home && *home) return std::filesystem::absolute(home);
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data = xdg;
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        data = std::filesystem::path(user) / ".local" / "share";
    } else {
        data = std::filesystem::temp_directory_path();
    }
    return data / "Kestrune" / "SimulatedSession" / "home";
}

std::filesystem::path LivePlatform::sessionFolder(const std::filesystem::path& home) {
    return home / ".simulated-session";
}

std::string LivePlatform::openToolScript(const std::string& executableName, const std::filesystem::path& home) {
    return "#!/bin/sh\n"
           "# The simulated session's open: \"open -n BUNDLE\" starts the bundle's executable again.\n"
           "[ \"$1\" = \"-n\" ] && shift\n"
           "exec \"$1/Contents/MacOS/\"" + AppRelauncher::quoted(executableName) + " --home " +
           AppRelauncher::quoted(home.string()) + "\n";
}

std::unique_ptr<LiveServices> LivePlatform::startServices(const Options& options, std::string& problem) {
    const auto session = sessionFolder(homeFor(options.arguments));
    return LiveServices::start(options.executable.parent_path() / LiveServices::kProgramName,
                               ServicesAnnouncement::folderOf(session),
                               SimulatedSession::applicationsFolderOf(session) / LiveInstallation::kBundleName, problem);
}

LivePlatform::LivePlatform(Options options, std::unique_ptr<LiveServices> services, std::string servicesProblem)
    : services_(std::move(services)), servicesProblem_(std::move(servicesProblem)) {
    HomeFolders home{homeFor(options.arguments)};
    const auto session = sessionFolder(home.home);
    Files::createDirectory(home.preferences(), 0700);
    Files::createDirectory(session, 0700);
    for (auto* center : {&notifications_, &workspaceNotifications_, &distributedNotifications_}) {
        center->setMainLoop(&runLoop_);
    }
    storage_ = std::make_unique<UserDefaultsStorage>(home.preferences(), notifications_);
    log_.addSink(LogRouter::standardErrorSink());
    log_.addSink(LogRouter::fileSink(home.logs() / "Kestrune.log",
                                     [this](std::function<void()> job) { runLoop_.async(std::move(job)); }));

    launch_.arguments = options.arguments;
    for (std::size_t i = 0; i + 1 < options.arguments.size(); ++i) {
        if (options.arguments[i] != "--launched-as") continue;
        const std::string& kind = options.arguments[i + 1];
        AppleEvent event;
        if (kind == "login") event.propertyData = "lgit";
        if (kind == "service") event.propertyData = "svit";
        launch_.currentAppleEvent = event;
    }

    mac_ = std::make_unique<SimulatedMac>(clock_, nullptr, workspaceNotifications_, distributedNotifications_, session,
                                          home.preferences());
    // The application runs as installed in the session, whose services run beside the start and
    // serve that bundle; where it cannot be installed it runs as built, without the services.
    const auto applications = mac_->session().applicationsFolder();
    const Bundle build = Bundle::forExecutable(options.executable);
    std::string installProblem;
    if (auto installed = LiveInstallation::prepare(build, applications, home.home, installProblem)) {
        installed_ = *installed;
        bundle_ = std::make_unique<Bundle>(*installed);
    } else {
        services_.reset();
        servicesProblem_ = installProblem;
        bundle_ = std::make_unique<Bundle>(build);
    }
    https_ = std::make_unique<HttpsClientProcess>(runLoop_, bundle_->helperPath(HttpsClientProcess::kHelperName));
    // The session has no macOS "open": it brings its own, which opens this bundle with this home.
    // A relaunch runs this tool or fails; it never falls back to a program of the host's.
    const auto openTool = session / "usr" / "bin" / "open";
    launch_.openTool = openTool.string();
    if (Files::createDirectory(openTool.parent_path())) {
        const auto executableName = bundle_->executablePath().filename().string();
        // Written anew at every start: nothing waits for it to reach the disk.
        Files::writeAtomically(openTool, openToolScript(executableName, home.home), 0755, Files::WriteDurability::unsynced);
    }
    mac_->session().keepTrustAcrossRuns();
    // Lightroom comes in every language it offers; the one it shows is its own preference, kept in
    // the home like its other preferences.
    mac_->lightroom().install("14.1", SimulatedLightroomStrings::languages());
    // Lightroom loads the plug-in when it starts with the plug-in installed and enabled.
    plugin_ = std::make_unique<LiveLightroomPlugin>(mac_->lightroom(), home, runLoop_, clock_);
    // KESTRUNE_LIGHTROOM=running starts the simulated Lightroom in front, with its catalog window up.
    if (const char* lightroom = std::getenv("KESTRUNE_LIGHTROOM"); lightroom && std::string(lightroom) == "running") {
        mac_->lightroom().start();
    }
    // Launch at login is a desktop entry in the home folder in use (the sandbox's, never the user's).
    loginItems_ = std::make_unique<AutostartLoginItems>(home.home, bundle_->executablePath(),
                                                        [this](const std::string& url) { mac_->session().open(url); });
    platform_ = mac_->makePlatform(PlatformCore{clock_, runLoop_, queues_, notifications_, workspaceNotifications_,
                                                distributedNotifications_, *storage_, home, log_, *bundle_, launch_,
                                                processes_, archiveTool_, *https_, crashReporting_, *loginItems_,
                                                updates_});
    updates_.setUserDriver(std::make_shared<UpdateWindowDriver>());
}

void LivePlatform::connectServices() {
    if (connected_) return;
    connected_ = true;
    const auto host = services_ ? std::optional<std::string>(services_->host()) : std::nullopt;
    configureServices(host, std::nullopt);
    if (host) https_->trust(services_->authority(), services_->origin());
}

const std::optional<ServicesAnnouncement>& LivePlatform::awaitServices() {
    connectServices();
    if (awaited_) return announced_;
    awaited_ = true;
    if (!services_) return announced_;
    announced_ = services_->announcement(kServicesWait);
    if (announced_) {
        configureServices(announced_->host, announced_->updatePublicKey);
    } else {
        servicesProblem_ = services_->problem();
        services_.reset();
        https_->trust(std::nullopt, std::nullopt);
        configureServices(std::nullopt, std::nullopt);
    }
    return announced_;
}

ShellServices LivePlatform::shellServices() {
    auto services = ShellServices::live();
    services.startUpdater = [this, start = std::move(services.startUpdater)] {
        Logger log("com.kestrune.app", "Shell");
        if (const auto& announced = awaitServices()) {
            log.notice("the session's services answer at %{public}s", {announced->origin()});
        } else {
            log.error("the session's services do not run: %{public}s", {servicesProblem_});
        }
        start();
    };
    return services;
}

void LivePlatform::configureServices(const std::optional<std::string>& host,
                                     const std::optional<std::string>& updatePublicKey) {
    // Without services the installed bundle carries none of an earlier start's configuration, so
    // that the application says those services are not connected.
    if (installed_) {
        if (!LiveInstallation::configure(*installed_, host, updatePublicKey) && servicesProblem_.empty()) {
            servicesProblem_ = "the services' settings cannot be written into " + installed_->string();
        }
        bundle_->reload();
    }
    LiveInstallation::useHosts(host);
}

LivePlatform::~LivePlatform() = default;

}  // namespace kestrune
