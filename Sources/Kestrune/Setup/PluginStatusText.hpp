#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The widget's plug-in mark: shown while Lightroom runs and the plug-in does not answer.
enum class PluginWidgetState { starting, notResponding };

// The mark for setup's issue and guidance level: `starting` for waitingForPlugin while setup works
// on it, `notResponding` for waitingForPlugin at any other level, none for every other issue and
// for no issue.
std::optional<PluginWidgetState> pluginWidgetState(std::optional<ConnectionSnapshot::Issue> issue,
                                                   FirstRunGuidance::Level level);

// The plug-in status menu's items, in order.
enum class PluginMenuAction { reloadNow, reload, restartLightroom, setup };

// An item's title.
const char* title(PluginMenuAction action);

// The plug-in status menu's header texts and actions, from setup's guidance.
struct PluginStatusText {
    struct Summary {
        std::string title;
        std::vector<std::string> lines;
        std::optional<int> secondsLeft;
        bool operator==(const Summary&) const = default;
    };
    static constexpr const char* kCountdownFormat = "Kestrune opens Plug-in Manager in %d s";
    static constexpr const char* kReloadUnavailable = "Reload is available once Kestrune finishes its current task.";

    // `sinceLaunch`: seconds since Lightroom was launched, none when unknown.
    static Summary summary(PluginWidgetState state, const FirstRunGuidance& guidance, std::optional<double> sinceLaunch);
    static std::vector<PluginMenuAction> actions(PluginWidgetState state, const FirstRunGuidance& guidance);
    // The countdown line for a number of seconds.
    static std::string countdownLine(long long seconds);
};

}  // namespace kestrune
