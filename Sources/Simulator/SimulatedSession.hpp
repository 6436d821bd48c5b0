#pragma once

#include "Platform/Accessibility.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Simulator/SimulatedModalRuns.hpp"
#include "Platform/Clock.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Workspace.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace kestrune {

class SimulatedSession;

// A process of the simulated session.
class SimulatedApplication final : public RunningApplication, public std::enable_shared_from_this<SimulatedApplication> {
public:
    SimulatedApplication(SimulatedSession& session, int pid, std::optional<std::string> bundleIdentifier,
                         std::string name, std::optional<std::filesystem::path> bundleURL, double launchDate);

    int processIdentifier() const override { return pid_; }
    std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
    std::optional<std::filesystem::path> bundleURL() const override { return bundleURL_; }
    std::string localizedName() const override { return name_; }
    double launchDate() const override { return launchDate_; }
    bool isTerminated() const override;
    bool activate(bool ignoringOtherApps) override;
    bool activateFrom(const std::shared_ptr<RunningApplication>& from) override;
    bool terminate() override;

    // Quit requests the application received (it may refuse them).
    int terminateRequests() const;
    // Whether a quit request ends the application at once (default) or is only recorded.
    void setQuitsOnRequest(bool quits);

private:
    friend class SimulatedSession;
    SimulatedSession& session_;
    int pid_;
    std::optional<std::string> bundleIdentifier_;
    std::string name_;
    std::optional<std::filesystem::path> bundleURL_;
    double launchDate_;
    bool terminated_ = false;
    bool quitsOnRequest_ = true;
    int terminateRequests_ = 0;
};
using SimulatedApplicationPtr = std::shared_ptr<SimulatedApplication>;

// How a simulated activation notice is malformed.
enum class MalformedUserInfo { missing, missingKey, wrongType };

// The simulated macOS session: running applications and the frontmost one, the workspace's
// notices, the Accessibility permission with its prompt and the application object of this
// process. Its event stream is SimulatedEventStream.
class SimulatedSession final : public Workspace, public Accessibility, public ApplicationHost {
public:
    static constexpr const char* kOwnBundleIdentifier = "com.kestrune.app";
    static constexpr const char* kFinderBundleIdentifier = "com.apple.finder";

    SimulatedSession(const Clock& clock, NotificationCenter& workspaceCenter, NotificationCenter& distributedCenter,
                     std::filesystem::path systemRoot);

    // Workspace
    RunningApplicationPtr frontmostApplication() const override;
    std::vector<RunningApplicationPtr> runningApplications() const override;
    std::optional<std::filesystem::path> urlForApplication(const std::string& bundleIdentifier) const override;
    bool openApplication(const std::string& bundleIdentifier, bool activate) override;
    bool open(const std::string& url) override;
    void selectInFileViewer(const std::filesystem::path& path) override;
    RunningApplicationPtr currentApplication() const override;
    // The bundle's "Contents/MacOS/<name>" for a process with a bundle, "/usr/libexec/<name>"
    // otherwise, unless a test set another answer.
    std::optional<std::string> executablePath(int pid) const override;

    // Accessibility
    bool isProcessTrusted() const override;
    bool isProcessTrustedWithPrompt() override;

    // ApplicationHost
    void setActivationPolicy(ActivationPolicy policy) override;
    ActivationPolicy activationPolicy() const override;
    std::shared_ptr<Menu> mainMenu() const override;
    void setMainMenu(std::shared_ptr<Menu> menu) override;
    std::shared_ptr<NamedImage> imageNamed(const std::string& name) const override;
    void setImageName(const std::string& name, std::shared_ptr<NamedImage> image) override;
    void activate(bool ignoringOtherApps) override;
    void terminate() override;
    void beep() override;
    bool isActive() const override;
    void yieldActivation(const std::shared_ptr<RunningApplication>& to) override;
    int systemMajorVersion() const override;
    LocalEventMonitors& localEventMonitors() override { return localMonitors_; }
    void runModal(ModalWindow& window) override { modalRuns_.run(window); }
    void stopModal() override { modalRuns_.stop(); }
    SimulatedModalRuns& modalRuns() { return modalRuns_; }

    // Where the application's own notices (became or resigned active) go and where a delayed
    // activation is scheduled; the platform record sets them.
    void attach(NotificationCenter* applicationCenter, RunLoop* loop);
    // How long this application's own activation takes to land: at once (0, the default), after
    // `seconds`, or never (none).
    void setOwnActivationDelay(std::optional<double> seconds);
    int ownActivationRequests() const;
    // How long another application's activation, asked for through its running-application
    // object, takes to land (0, the default: at once).
    void setRequestedActivationDelay(double seconds);
    // The system's major version (14 unless a test chooses another).
    void setSystemMajorVersion(int major);
    // While on, every activation asked for through a running-application object is refused.
    void setRefusesActivation(bool refuses);
    // The application this one last yielded activation to (cleared when it activates from us).
    RunningApplicationPtr yieldedTo() const;
    // The computer woke: the workspace's notice.
    void wake();

    // Simulation controls.
    const std::filesystem::path& systemRoot() const { return systemRoot_; }
    std::filesystem::path applicationsFolder() const { return applicationsFolderOf(systemRoot_); }
    static std::filesystem::path applicationsFolderOf(const std::filesystem::path& systemRoot) {
        return systemRoot / "Applications";
    }
    void installApplication(const std::string& bundleIdentifier, const std::filesystem::path& bundlePath);
    void uninstallApplication(const std::string& bundleIdentifier);
    // Starts a process (posting the launch notice); answers the new process.
    SimulatedApplicationPtr launchApplication(const std::optional<std::string>& bundleIdentifier, const std::string& name,
                                              bool activate = true);
    // Starts a process from a bundle at `bundlePath` (another copy of an application, System Settings).
    SimulatedApplicationPtr launchApplicationAt(const std::optional<std::string>& bundleIdentifier,
                                                const std::string& name, const std::filesystem::path& bundlePath,
                                                bool activate = true);
    // How an installed application starts when the workspace opens it (a simulated application
    // that builds its interface); without one, a bare process is started.
    void setLauncher(const std::string& bundleIdentifier, std::function<void(bool activate)> launcher);
    // What an installed application leaves behind when its process ends, however it ends (its own
    // quit, a quit request through its running-application object): run once the process is no
    // longer listed as running and before the workspace's notice, so that observers of the notice
    // find its interface gone.
    void setTerminationHandler(const std::string& bundleIdentifier, std::function<void()> handler);
    // What the system answers for a process's executable path; none: it cannot be read.
    void setExecutablePath(int pid, std::optional<std::string> path);
    void activateApplication(const SimulatedApplicationPtr& app);
    void terminateApplication(const SimulatedApplicationPtr& app);
    SimulatedApplicationPtr findRunning(const std::string& bundleIdentifier) const;
    void postMalformedActivation(MalformedUserInfo kind);
    // Leaves no application in front (as for a moment while applications switch); posts nothing.
    void clearFrontmost();

    // Sets the permission; a change posts "com.apple.accessibility.api" unless `announce` is false.
    void setTrusted(bool trusted, bool announce = true);
    // Keeps the permission across runs of the session, as the system keeps its privacy choices: in
    // `trustFile()` below the session's root. A permission kept as granted is granted now (without
    // an announcement), and every later change is kept.
    void keepTrustAcrossRuns();
    std::filesystem::path trustFile() const;
    int promptCount() const;
    // Whether `bundle` is this application's own bundle: a folder named "….app" whose Info.plist
    // gives this application's identifier.
    static bool isOwnBundle(const std::filesystem::path& bundle);
    // An application dropped into the Accessibility list, as System Settings takes one: this
    // application's own bundle is listed switched on, which grants the permission. Answers whether
    // it was this application's.
    bool addToAccessibilityList(const std::filesystem::path& bundle);

    // The system beeps played so far.
    int beepCount() const;
    // The user switches to another Space: posts the Space-changed notice.
    void changeActiveSpace();
    // The computer is about to sleep, or the user's session stops being the active one: posts the notice.
    void sleep();
    void resignSessionActive();

    std::vector<std::string> openedURLs() const;
    std::vector<std::filesystem::path> revealedPaths() const;
    // Set when the application asked to terminate; the host decides what follows.
    bool terminationRequested() const;
    std::function<void()> onTerminateRequest;

private:
    friend class SimulatedApplication;
    void postWorkspace(const char* name, const RunningApplicationPtr& app);

    const Clock& clock_;
    NotificationCenter& workspaceCenter_;
    NotificationCenter& distributedCenter_;
    std::filesystem::path systemRoot_;

    mutable std::recursive_mutex mutex_;
    std::vector<SimulatedApplicationPtr> running_;
    SimulatedApplicationPtr frontmost_;
    SimulatedApplicationPtr own_;
    std::map<std::string, std::filesystem::path> installed_;
    int nextPid_ = 500;
    bool trusted_ = false;
    bool keepsTrust_ = false;
    int prompts_ = 0;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    std::shared_ptr<Menu> mainMenu_;
    std::map<std::string, std::shared_ptr<NamedImage>> namedImages_;
    int beeps_ = 0;
    LocalEventMonitors localMonitors_;
    SimulatedModalRuns modalRuns_{true};
    std::vector<std::string> opened_;
    std::vector<std::filesystem::path> revealed_;
    std::map<int, std::optional<std::string>> executablePaths_;
    std::map<std::string, std::function<void(bool)>> launchers_;
    std::map<std::string, std::function<void()>> terminationHandlers_;
    bool terminationRequested_ = false;
    NotificationCenter* applicationCenter_ = nullptr;
    RunLoop* loop_ = nullptr;
    std::optional<double> ownActivationDelay_ = 0.0;
    int ownActivationRequests_ = 0;
    double requestedActivationDelay_ = 0;
    std::uint64_t activationGeneration_ = 0;
    int systemMajorVersion_ = 14;
    bool refusesActivation_ = false;
    std::weak_ptr<RunningApplication> yieldedTo_;
};

}  // namespace kestrune
