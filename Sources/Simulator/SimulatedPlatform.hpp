#pragma once

#include "Platform/Platform.hpp"
#include "Platform/VirtualTime.hpp"
#include "Simulator/ScriptedHttpsClient.hpp"
#include "Simulator/SimulatedArchiveTool.hpp"
#include "Simulator/SimulatedCrashReporting.hpp"
#include "Simulator/SimulatedLoginItems.hpp"
#include "Simulator/SimulatedMac.hpp"
#include "Simulator/SimulatedUpdateFramework.hpp"

#include <filesystem>
#include <memory>

namespace kestrune {

// A whole platform on virtual time over the simulated session, in a temporary folder of its own
// (home folder, a folder standing for "/tmp", Applications, the application bundle). Installs itself as the
// current platform while it lives.
class SimulatedPlatform {
public:
    struct Options {
        // An existing application bundle to use as the main bundle; empty makes a minimal one.
        std::filesystem::path bundle;
        std::vector<std::string> arguments;
        bool captureLog = true;
        bool install = true;
        // Makes the HTTPS client over the platform's run loop; null keeps the scripted one.
        std::function<std::unique_ptr<HttpsClient>(RunLoop&)> makeHttpsClient;
        // Makes the update framework; null keeps the simulated one.
        std::function<std::unique_ptr<UpdateFramework>()> makeUpdateFramework;
    };
    SimulatedPlatform();
    explicit SimulatedPlatform(Options options);
    ~SimulatedPlatform();
    SimulatedPlatform(const SimulatedPlatform&) = delete;
    SimulatedPlatform& operator=(const SimulatedPlatform&) = delete;

    Platform& platform() { return *platform_; }
    VirtualClock& clock() { return clock_; }
    VirtualRunLoop& runLoop() { return runLoop_; }
    VirtualDispatchQueues& queues() { return queues_; }
    SimulatedMac& mac() { return *mac_; }
    SimulatedSession& session() { return mac_->session(); }
    SimulatedEventStream& eventStream() { return mac_->eventStream(); }
    SimulatedLightroom& lightroom() { return mac_->lightroom(); }
    SimulatedKeyboardInputSources& keyboardInputSources() { return mac_->keyboardInputSources(); }
    SimulatedAccessibility& accessibility() { return mac_->accessibility(); }
    SimulatedWindowServer& windowServer() { return mac_->windowServer(); }
    SimulatedSystemSettings& systemSettings() { return mac_->systemSettings(); }
    SimulatedScreenCapture& screenCapture() { return mac_->screenCapture(); }
    SimulatedMenus& menus() { return mac_->menus(); }
    SimulatedPanels& panels() { return mac_->panels(); }
    SimulatedFilePanels& filePanels() { return mac_->filePanels(); }
    SimulatedPasteboard& pasteboard() { return mac_->pasteboard(); }
    SimulatedSettingsApp& settingsApp() { return mac_->settingsApp(); }
    RecordingProcessLauncher& processes() { return processes_; }
    SimulatedArchiveTool& archiveTool() { return archiveTool_; }
    // The scripted HTTPS client (null when the options made another one).
    ScriptedHttpsClient* scriptedHttps() { return scriptedHttps_; }
    SimulatedCrashReporting& crashReporting() { return crashReporting_; }
    SimulatedLoginItems& loginItems() { return loginItems_; }
    // The simulated update framework (null when the options made another one).
    SimulatedUpdateFramework* simulatedUpdates() { return simulatedUpdates_; }
    LaunchContext& launch() { return launch_; }
    UserDefaults& defaults() { return storage_->standard(); }
    UserDefaultsStorage& defaultsStorage() { return *storage_; }
    const std::filesystem::path& root() const { return root_; }
    const HomeFolders& home() const { return platform_->home; }

    // Lets time pass: fires due timers and next-turn tasks, pumping background queues between.
    void advance(double seconds);
    // Runs next-turn tasks and background work until nothing is left to run now.
    void settle();

    // Log lines written while this platform was installed.
    std::vector<LogRecord> logRecords() const;
    bool logged(const std::string& message) const;

private:
    std::filesystem::path root_;
    VirtualClock clock_;
    VirtualRunLoop runLoop_{clock_};
    VirtualDispatchQueues queues_;
    NotificationCenter notifications_;
    NotificationCenter workspaceNotifications_;
    NotificationCenter distributedNotifications_;
    std::unique_ptr<UserDefaultsStorage> storage_;
    LogRouter log_;
    std::unique_ptr<Bundle> bundle_;
    LaunchContext launch_;
    RecordingProcessLauncher processes_;
    SimulatedArchiveTool archiveTool_;
    std::unique_ptr<HttpsClient> https_;
    ScriptedHttpsClient* scriptedHttps_ = nullptr;
    SimulatedCrashReporting crashReporting_;
    SimulatedLoginItems loginItems_;
    std::unique_ptr<UpdateFramework> updates_;
    SimulatedUpdateFramework* simulatedUpdates_ = nullptr;
    std::unique_ptr<SimulatedMac> mac_;
    std::unique_ptr<Platform> platform_;
    mutable std::mutex logMutex_;
    std::vector<LogRecord> records_;
    Platform* previous_ = nullptr;
    bool installed_ = false;
};

}  // namespace kestrune
