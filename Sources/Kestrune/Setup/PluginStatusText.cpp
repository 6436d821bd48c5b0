/*
 * Turns the plug-in's state and the setup guidance into the words and actions of the status menu.
 * pluginWidgetState() decides whether there is a state to show; summary() and actions() then each
 * test the guidance title for a reload in progress before looking at that state, so text and
 * offered actions agree.
 */
#include "Kestrune/Setup/PluginStatusText.hpp"

#include <algorithm>

namespace kestrune {

std::optional<PluginWidgetState> pluginWidgetState(std::optional<ConnectionSnapshot::Issue> issue,
                                                   FirstRunGuidance::Level level) {
    // An absent issue also compares unequal and gives none.
    if (issue != ConnectionSnapshot::Issue::waitingForPlugin) return std::nullopt;
    return level == FirstRunGuidance::Level::working ? PluginWidgetState::starting : PluginWidgetState::notResponding;
}

const char* title(PluginMenuAction action) {
    switch (action) {
    case PluginMenuAction::reloadNow: return "Reload Now";
    case PluginMenuAction::reload: return "Reload Plug-in";
    case PluginMenuAction::restartLightroom: return "Restart Lightroom";
    case PluginMenuAction::setup: return "Open Setup\u2026";
    }
    return "";
}

std::string PluginStatusText::countdownLine(long long seconds) {
    std::string line = kCountdownFormat;
    // The format must contain "%d"; the text on either side is kept and the two placeholder
    // characters are dropped.
    auto at = line.find("%d");
    return line.substr(0, at) + std::to_string(seconds) + line.substr(at + 2);
}

PluginStatusText::Summary PluginStatusText::summary(PluginWidgetState state, const FirstRunGuidance& guidance,
                                                    std::optional<double> sinceLaunch) {
    if (guidance.title == FirstRunGuidance::kTurningPluginOn) {
        return {"Reloading the plug-in\u2026", {"The Plug-in Manager window closes by itself."}, std::nullopt};
    }
    if (state == PluginWidgetState::notResponding) {
        // The general advice stands unless the guidance names a more specific cause.
        std::string line = "Reload opens Plug-in Manager for a moment.";
        if (guidance.title == FirstRunGuidance::kNotInPluginList) line = "Add it in File \u2192 Plug-in Manager.";
        if (guidance.title == FirstRunGuidance::kStartedBeforeInstall) line = "Restart Lightroom to load it.";
        return {"The plug-in is not responding", {line}, std::nullopt};
    }
    // With no limit given and 12 s waited, 30 - 12 = 18 remain; an overrun wait still shows 1,
    // never zero or less.
    int left = std::max(1, guidance.waitLimit.value_or(30) - guidance.waited.value_or(0));
    // An unknown launch time is not recent, nor is one exactly 90 s ago.
    bool recent = sinceLaunch && *sinceLaunch < 90;
    return {recent ? "The plug-in is starting\u2026" : "The plug-in is not responding",
            {countdownLine(left), "to reload it. The window closes by itself."},
            left};
}

std::vector<PluginMenuAction> PluginStatusText::actions(PluginWidgetState state, const FirstRunGuidance& guidance) {
    if (guidance.title == FirstRunGuidance::kTurningPluginOn) return {};
    // Setup is already counting down to the reload, so the only choice is to have it now.
    if (state == PluginWidgetState::starting) return {PluginMenuAction::reloadNow};
    if (guidance.title == FirstRunGuidance::kStartedBeforeInstall) {
        return {PluginMenuAction::restartLightroom, PluginMenuAction::setup};
    }
    return {PluginMenuAction::reload, PluginMenuAction::setup};
}

}  // namespace kestrune
