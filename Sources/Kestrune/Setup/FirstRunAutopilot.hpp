#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Connection/PluginManagerDriver.hpp"
#include "Kestrune/Setup/FirstRunEnvironment.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace kestrune {

// The setup state machine, as the shell, the status menu, the plug-in status menu, the widget
// and the connection page use it: its published state, its actions and the shell's callbacks.
// Main thread only.
//
// Stand-in until setup is built: every published value is set by whoever drives it (tests),
// `start`, `tick` and `perform` record what they were asked, and `startEnable` and
// `canReloadPlugin` behave as setup's own.
class FirstRunAutopilot final : public ObservableObject {
public:
    static FirstRunAutopilot& shared();

    PublishedValue<std::optional<ConnectionSnapshot>> snapshot{*this, std::nullopt};
    PublishedValue<FirstRunGuidance> guidance{*this, FirstRunGuidance{}};
    PublishedValue<std::vector<FirstRunNotice>> notices{*this, {}};
    // Wall-clock times: the latest connection check, and when the plug-in was last installed.
    PublishedValue<std::optional<double>> lastChecked{*this, std::nullopt};
    PublishedValue<std::optional<double>> pluginInstalledAt{*this, std::nullopt};

    FirstRunEnvironment environment = FirstRunEnvironment::live();

    // Set by the shell before `start`.
    std::function<void()> retryClickTap;
    std::function<bool()> permitsAutomaticPluginReload;
    std::function<bool()> permitsRequestedPluginReload;
    std::function<double()> automaticReloadDelay;

    bool enableInFlight = false;
    std::optional<double> closeRequestedAt;
    bool reopenAfterClose = false;

    void start();
    void tick(bool force);
    void perform(FirstRunAction action);
    // Starts the automatic enable through the Plug-in Manager unless one is in flight.
    void startEnable();
    // A snapshot in which Lightroom runs, no enable in flight, and the reload permission agrees.
    bool canReloadPlugin() const;

    // What the stand-in was asked.
    bool isStarted() const { return started_; }
    int tickCount() const { return ticks_; }
    int forcedTickCount() const { return forcedTicks_; }
    const std::vector<FirstRunAction>& performed() const { return performed_; }
    const std::vector<PluginManagerDriver::Result>& enableResults() const { return enableResults_; }
    std::optional<double> enableStartedAt() const { return enableStartedAt_; }

private:
    bool started_ = false;
    int ticks_ = 0;
    int forcedTicks_ = 0;
    std::vector<FirstRunAction> performed_;
    std::vector<PluginManagerDriver::Result> enableResults_;
    std::optional<double> enableStartedAt_;
};

}  // namespace kestrune
