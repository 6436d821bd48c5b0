#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Connection/PluginManagerDriver.hpp"
#include "Kestrune/Setup/FirstRunEnvironment.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"
#include "Kestrune/Setup/FirstRunNotice.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// The setup state machine: checks the connection to Lightroom every 2 s (a full check at most
// every 15 s while all is well and the settings window is hidden), installs or updates the
// plug-in while Lightroom is closed, asks Lightroom to close when an installation needs it and
// reopens it, switches the plug-in on in the Plug-in Manager, sends the user to the Accessibility
// settings and publishes one guidance and the side notices. Every system operation goes through
// `env`. Main thread only.
class FirstRunAutopilot final : public ObservableObject {
public:
    static constexpr double kTickInterval = 2.0;
    static constexpr double kQuietInterval = 15.0;
    static constexpr double kCloseExpiry = 600.0;
    static constexpr double kRetryInterval = 4.0;
    static constexpr double kNoticesVisibleInterval = 10.0;
    static constexpr double kNoticesHiddenInterval = 300.0;

    // The one instance, over the system's operations.
    static FirstRunAutopilot& shared();
    explicit FirstRunAutopilot(FirstRunEnvironment environment);
    ~FirstRunAutopilot();

    // Published only when they differ, except `lastChecked`, set on every full check.
    PublishedValue<std::optional<ConnectionSnapshot>> snapshot{*this, std::nullopt};
    PublishedValue<FirstRunGuidance> guidance{*this, FirstRunGuidance::checking()};
    PublishedValue<std::vector<FirstRunNotice>> notices{*this, {}};
    PublishedValue<std::optional<double>> lastChecked{*this, std::nullopt};
    PublishedValue<std::optional<double>> pluginInstalledAt{*this, std::nullopt};

    // The operations; views reach the plug-in folder, Lightroom and the time through it.
    FirstRunEnvironment env;

    // Set by the shell before `start`.
    std::function<void()> retryClickTap;
    std::function<bool()> permitsAutomaticPluginReload;
    std::function<bool()> permitsRequestedPluginReload;
    std::function<double()> automaticReloadDelay;

    // Starts the 2 s timer (default mode) and the workspace observers, then checks at once.
    void start();
    // One step of the machine; `force` skips the quiet-time throttle and the notices' interval.
    void tick(bool force);
    // Carries out an action, then checks at once.
    void perform(FirstRunAction action);
    // Whether the views show a button for `action`: every action can be carried out except the
    // download of the application while there is no download page.
    bool offers(FirstRunAction action) const;
    // Starts an enable through the Plug-in Manager unless one is in flight. Only an enable the
    // user started may put the plug-in's path on the pasteboard.
    void startEnable(bool userStarted);
    // A snapshot in which Lightroom runs, no enable in flight, and the shell allows a reload.
    bool canReloadPlugin() const;

    bool isStarted() const { return timer_ != nullptr; }
    bool enableInFlight() const { return enableInFlight_; }
    std::optional<double> closeRequestedAt() const { return closeRequestedAt_; }
    const FirstRunContext::Install& install() const { return install_; }
    const FirstRunContext::PluginEnable& enable() const { return enable_; }
    std::optional<bool> listenWorks() const { return listenWorks_; }

private:
    FirstRunContext context(const ConnectionSnapshot& snapshot, double now, bool legacy) const;
    void runInstall(const ConnectionSnapshot& snapshot, bool pluginIssue);
    void refreshNotices(double now, bool force, bool accessibilityGranted);
    std::string attemptKey(const ConnectionSnapshot& snapshot, bool legacy) const;

    TimerHandle timer_;
    std::vector<ObserverHandle> observers_;
    std::optional<ConnectionSnapshot::Issue> lastIssue_;
    double issueSince_ = 0;
    FirstRunContext::Install install_;
    std::optional<double> closeRequestedAt_;
    bool reopenAfterClose_ = false;
    FirstRunContext::PluginEnable enable_;
    bool enableInFlight_ = false;
    bool autoEnableTried_ = false;
    bool steppedAside_ = false;
    bool accessibilityPrompted_ = false;
    std::set<std::string> attempted_;
    double lastTickAt_;
    double lastNoticesAt_;
    double lastRetryAt_;
    std::optional<bool> listenWorks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
