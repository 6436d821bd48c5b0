#pragma once

#include "Kestrune/App/ShellServices.hpp"
#include "Platform/Platform.hpp"
#include "Platform/HttpsClientProcess.hpp"
#include "Platform/QtRunLoop.hpp"
#include "Simulator/SimulatedMac.hpp"
#include "Platform/HttpsUpdateBackend.hpp"
#include "LiveSession/LiveLightroomPlugin.hpp"
#include "LiveSession/LiveServices.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The application's platform on Linux: real clock, run loop, queues, files, user defaults,
// log and process launcher, over the simulated macOS session with a simulated Lightroom
// installed, whose plug-in and correction modules run on the main loop while Lightroom has the
// plug-in loaded. The home folder is a sandbox of its own, never the user's real Library, and
// holds everything the session keeps: the simulated system (its Applications, its Library with
// the Accessibility permission, its "open" tool) lies in the session folder inside it, so that
// two homes share nothing and nothing is written beside the home. The application is installed in
// the session's Applications folder (LiveInstallation), and the session's own services run beside
// it (LiveServices), started before the platform and configured in that bundle as the
// application's start connects to them. Made after the Qt application.
class LivePlatform {
public:
    struct Options {
        std::filesystem::path executable;
        std::vector<std::string> arguments;  // without the program name
    };
    // Starts the session's services for the home the options name, to run beside the whole start
    // (before the Qt application is made); none, with the reason in `problem`, when they cannot be
    // started.
    static std::unique_ptr<LiveServices> startServices(const Options& options, std::string& problem);
    // Reads "--home PATH" from the arguments, else KESTRUNE_HOME, else a folder under the
    // user's data folder; "--launched-as login|service" stands for the opening Apple event.
    // `services` are those startServices started for these options, or none and why.
    LivePlatform(Options options, std::unique_ptr<LiveServices> services, std::string servicesProblem);
    ~LivePlatform();

    Platform& platform() { return *platform_; }
    SimulatedSession& session() { return mac_->session(); }
    SimulatedLightroom& lightroom() { return mac_->lightroom(); }
    SimulatedMac& mac() { return *mac_; }
    LiveLightroomPlugin& plugin() { return *plugin_; }
    // Connects the application to the session's services before its own start reads its
    // configuration, without waiting for them: they answer on the socket the session made for
    // them, whose address is known from their start on. Writes the error-report and analytics
    // settings into the installed bundle, which the main bundle reads again, points the built-in
    // service addresses at them and has the HTTPS client trust their certificate for their address
    // alone. Their update settings name the signing key they announce once they serve, which
    // awaitServices writes. Main thread; once.
    void connectServices();
    // What a request to the services needs: their announcement, their certificate and key made by
    // then. The first call connects them if that has not happened, waits for the announcement (a
    // few seconds at most; the services started before the Qt application, so they have mostly
    // answered by then) and writes their update settings into the installed bundle; later calls
    // give the same at once. None when they do not run, and servicesProblem() says why: the
    // installed bundle then carries none of their settings, and the built-in addresses are the
    // build's. Main thread.
    const std::optional<ServicesAnnouncement>& awaitServices();
    const std::string& servicesProblem() const { return servicesProblem_; }
    // The shell's services (ShellServices::live) as this session runs them: the updater's settings
    // name the signing key the session's services announce, so its start, whose check at launch is
    // the first request they get, waits for them (awaitServices) and logs whether they answer.
    ShellServices shellServices();
    static std::filesystem::path homeFor(const std::vector<std::string>& arguments);
    // The simulated session's own folder, inside `home`: the root of its simulated system.
    static std::filesystem::path sessionFolder(const std::filesystem::path& home);
    // The simulated session's "open" tool: "open -n BUNDLE" starts the bundle's executable
    // (named `executableName`) again with `home` as its home folder.
    static std::string openToolScript(const std::string& executableName, const std::filesystem::path& home);

private:
    // The services at `host` (none: no services) written into the installed bundle, with their
    // update settings once `updatePublicKey` is known, and the built-in addresses pointed at them.
    void configureServices(const std::optional<std::string>& host, const std::optional<std::string>& updatePublicKey);

    SystemClock clock_;
    QtRunLoop runLoop_;
    ThreadDispatchQueues queues_;
    NotificationCenter notifications_;
    NotificationCenter workspaceNotifications_;
    NotificationCenter distributedNotifications_;
    std::unique_ptr<UserDefaultsStorage> storage_;
    LogRouter log_;
    std::unique_ptr<Bundle> bundle_;
    LaunchContext launch_;
    PosixProcessLauncher processes_;
    ZipArchiveTool archiveTool_;
    // The session's services, and the HTTPS client (libcurl's, loaded from the bundle when the
    // first exchange is sent) that trusts their certificate for them alone.
    std::unique_ptr<LiveServices> services_;
    std::string servicesProblem_;
    std::optional<std::filesystem::path> installed_;
    bool connected_ = false;
    bool awaited_ = false;
    std::optional<ServicesAnnouncement> announced_;
    std::unique_ptr<HttpsClientProcess> https_;
    SignalCrashReporting crashReporting_;
    // The update framework over HTTPS; its windows are set by the application once it runs.
    FeedUpdateFramework updates_{std::make_shared<HttpsUpdateBackend>(), nullptr};
    std::unique_ptr<SimulatedMac> mac_;
    std::unique_ptr<AutostartLoginItems> loginItems_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<LiveLightroomPlugin> plugin_;
};

}  // namespace kestrune
