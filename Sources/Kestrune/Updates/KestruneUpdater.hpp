#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Updates/KestruneReleaseChannel.hpp"
#include "Kestrune/Updates/LightroomUpdateHandoff.hpp"
#include "Kestrune/Updates/SkippedUpdateKeeper.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/UpdateFramework.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The application's self-update over the platform's update framework: decides from the information
// property list whether updates are configured, starts the framework once at launch, runs the
// user's checks, keeps the chosen release channel, can install the other channel's build of the
// installed version, and holds an install back while Lightroom runs. It is the framework's delegate
// (its answers keep the framework on the effective channel). Main thread only.
class KestruneUpdater final : public ObservableObject,
                              public UpdaterDelegate,
                              public std::enable_shared_from_this<KestruneUpdater> {
public:
    static constexpr const char* kNotConnected = "The update service is not connected yet.";
    static constexpr const char* kReady = "Ready to check for updates.";
    static constexpr const char* kStartFailed = "Could not start the update check.";
    static constexpr const char* kAlreadyInProgress =
        "An update is already in progress. Wait for it to finish or download manually.";
    static constexpr const char* kGettingReady = "The updater is getting ready. Your check will start automatically.";
    static constexpr const char* kAborted = "Could not check for or install an update. Try again later.";
    static constexpr const char* kChannelErrorDomain = "Kestrune.UpdateChannel";
    static constexpr const char* kChannelErrorText = "The selected version belongs to another channel. Check again.";
    // Information property list entries of our own.
    static constexpr const char* kEnabledKey = "KestruneUpdatesEnabled";
    static constexpr const char* kReleaseChannelKey = "KestruneReleaseChannel";

    static KestruneUpdater& shared();
    KestruneUpdater();
    ~KestruneUpdater() override;

    // The host of the feeds and download pages: the build setting, or a test's.
    static std::string updateHost();
    static void overrideUpdateHost(std::optional<std::string> host);
    // "https://<host>/appcast.xml" or "…/testing/appcast.xml"; empty without a host.
    static std::string feedURL(KestruneReleaseChannel channel);
    static bool configurationIsReady(bool enabled, const std::optional<std::string>& feed,
                                     const std::optional<std::string>& key);

    PublishedIfChanged<bool> canCheck{*this, false};
    PublishedIfChanged<bool> automaticChecks{*this, false};
    PublishedIfChanged<bool> automaticUpdates{*this, false};
    PublishedIfChanged<std::string> message{*this, kNotConnected};
    std::shared_ptr<UpdaterController> controller;
    std::vector<ObserverHandle> subscriptions;
    PublishedIfChanged<bool> waitingForLightroom{*this, false};
    std::optional<std::string> pendingInstallVersion;
    ObserverHandle terminationObserver;
    bool started = false;
    bool updaterStarted = false;
    bool pendingManualCheck = false;
    TimerHandle availabilityTimer;
    PublishedIfChanged<bool> sessionInProgress{*this, false};
    bool channelSessionActive = false;
    bool discardChannelDownload = false;
    PublishedIfChanged<std::optional<KestruneReleaseChannel>> requestedChannel{*this, std::nullopt};
    PublishedIfChanged<KestruneReleaseChannel> preferredChannel{*this, KestruneReleaseChannel::stable};
    SkippedUpdateKeeper skippedUpdates;

    void start();
    // The user's check; every caller passes no sender.
    void checkForUpdates(const void* sender);
    std::string manualCheckTitle() const;
    // The download page of the preferred channel; none while the build has no update host, so
    // that no caller offers an address without one.
    std::optional<std::string> manualDownloadURL() const;
    std::vector<std::string> diagnosticLines() const;
    bool configured() const;
    KestruneReleaseChannel installedChannel() const;
    std::string installedBuild() const;
    std::string installedVersionText() const;
    KestruneReleaseChannel effectiveChannel() const { return requestedChannel.get().value_or(preferredChannel.get()); }
    bool canChangeChannel() const;
    void setPreferredChannel(KestruneReleaseChannel channel);
    bool canSwitchChannel() const;
    void installOtherChannel();
    LightroomUpdateHandoff& relaunchHandoff();

    // The framework's questions.
    std::vector<std::string> feedParameters(Updater&) override { return {}; }
    std::optional<std::string> feedURL(Updater& updater) override;
    std::set<std::string> allowedChannels(Updater& updater) override;
    std::shared_ptr<VersionComparator> versionComparator(Updater& updater) override;
    std::optional<UpdateError> mayProceed(Updater& updater, const UpdateFeedItem& item) override;
    bool shouldPromptForPermissionToCheckAutomatically(Updater&) override { return false; }
    void didFindValidUpdate(Updater& updater, const UpdateFeedItem& item) override;
    void userDidMakeChoice(Updater& updater, UpdateChoice choice, const UpdateFeedItem& item) override;
    void willDownloadUpdate(Updater& updater, const UpdateFeedItem& item) override;
    bool willInstallOnQuit(Updater& updater, const UpdateFeedItem& item, std::function<void()> installNow) override;
    void didNotFindUpdate(Updater& updater) override;
    void didAbort(Updater& updater, const UpdateError& error) override;
    bool shouldPostponeRelaunch(Updater& updater, const UpdateFeedItem& item, std::function<void()> relaunch) override;
    void didFinishCycle(Updater& updater, const std::optional<UpdateError>& error) override;

    static UpdateError channelRefusal() { return UpdateError{kChannelErrorDomain, 1, kChannelErrorText}; }

private:
    void configureController(bool checkAtLaunch);
    void rebuildController();
    void refreshAvailability();
    void restoreInstalledChannelControllerIfNeeded();
    void presentStartupFailure();
    bool confirmLightroomQuit();
    void stopHostObservation();
    bool isOwn(const Updater& updater) const;
    bool lightroomRuns() const;
    void requestLightroomQuit();
    void handoffStateChanged(LightroomUpdateHandoff::State state);

    std::unique_ptr<LightroomUpdateHandoff> handoff_;
};

}  // namespace kestrune
