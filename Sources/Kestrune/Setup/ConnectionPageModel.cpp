/*
 * Turns a connection snapshot and the current guidance into the texts, states and buttons of the
 * connection page, without drawing anything. `make` fills the status block first and stops there
 * when no snapshot exists. Otherwise it derives the snapshot's issue once, adds the four steps in
 * fixed order and then the notices. Buttons that run a setup action come from one helper; the
 * other two kinds carry no action and are told apart by their kind.
 */
#include "Kestrune/Setup/ConnectionPageModel.hpp"

#include "Platform/DateText.hpp"

namespace kestrune {
namespace {

using Level = FirstRunGuidance::Level;
using Issue = ConnectionSnapshot::Issue;

// Replaces the first placeholder only; a text without one comes back unchanged.
std::string replacePlaceholder(std::string text, const std::string& value) {
    auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The title starts as the action's own label; some steps below overwrite it with wording that fits
// their row.
ConnectionPageModel::Button performButton(FirstRunAction action, bool prominent = false) {
    return ConnectionPageModel::Button{ConnectionPageModel::Button::Kind::perform, std::string(label(action)), action, true,
                                       prominent};
}

}  // namespace

ConnectionPageModel::StepStatus ConnectionPageModel::stepStatus(StepState state) {
    switch (state) {
    case StepState::done: return {"Done", "checkmark.circle.fill", StepStatus::Colour::green};
    case StepState::inProgress: return {"In progress\u2026", "ellipsis.circle", StepStatus::Colour::orange};
    case StepState::actionNeeded: return {"Action needed", "circle", StepStatus::Colour::secondary};
    }
    // Reached only by a value outside the enumeration; gives an empty text in the secondary
    // colour.
    return {};
}

// The symbol scales with the badge: a size of 26 gives 11.96. While working, only the spinner is
// set, and the symbol stays empty.
ConnectionPageModel::Badge ConnectionPageModel::statusBadge(Level level, double size) {
    Badge badge;
    badge.symbolSize = 0.46 * size;
    switch (level) {
    case Level::working: badge.spinner = true; break;
    case Level::ready: badge.fill = {0.20, 0.68, 0.36, 1}; badge.symbol = "checkmark"; break;
    case Level::idle: badge.fill = {0.20, 0.50, 0.95, 1}; badge.symbol = "arrow.up.forward.app"; break;
    case Level::action: badge.fill = {0.96, 0.60, 0.10, 1}; badge.symbol = "arrow.right"; break;
    case Level::attention: badge.fill = {0.90, 0.27, 0.22, 1}; badge.symbol = "exclamationmark"; break;
    }
    return badge;
}

ConnectionPageModel ConnectionPageModel::make(const Input& input,
                                              const std::function<std::string(double, bool)>& formatTime) {
    // An empty `formatTime` selects the default, which leaves out the date by giving it the style
    // `none`.
    auto format = formatTime ? formatTime : [](double time, bool withSeconds) {
        return DateText::formatForUser(time, DateText::Style::none,
                                       withSeconds ? DateText::Style::medium : DateText::Style::shortStyle);
    };
    const FirstRunGuidance& guidance = input.guidance;
    ConnectionPageModel page;

    // The status block.
    page.status.level = guidance.level;
    page.status.title = guidance.title;
    // Working and idle fall through to the primary colour.
    page.status.titleColour = guidance.level == Level::action || guidance.level == Level::attention ? TitleColour::orange
                              : guidance.level == Level::ready                                       ? TitleColour::green
                                                                                                     : TitleColour::primary;
    // An empty detail stays unset, so the page leaves the line out instead of drawing a blank one.
    if (!guidance.detail.empty()) page.status.detail = guidance.detail;
    page.status.progress = guidance.waitProgress();
    if (guidance.primary) page.status.buttons.push_back(performButton(*guidance.primary, true));
    if (guidance.secondary) page.status.buttons.push_back(performButton(*guidance.secondary));
    if (input.lastChecked) page.status.lastChecked = "Last checked: " + format(*input.lastChecked, true);

    // Without a snapshot the page is the status block alone: `showsSteps` stays false and the
    // notices are left out too.
    if (!input.snapshot) return page;
    const ConnectionSnapshot& s = *input.snapshot;
    const Issue issue = s.issue();
    page.showsSteps = true;
    // Both versions must be known and exactly equal, and the correction module must be ready. An
    // installed 1.4 against a required 1.3 is therefore not current, nor is a plug-in of unknown
    // version.
    const bool pluginCurrent = s.pluginVersion && s.requiredPluginVersion && *s.pluginVersion == *s.requiredPluginVersion &&
                               s.correctionModuleReady;
    // The working level alone could mean another wait, so the issue must also be about the
    // plug-in.
    const bool installing = guidance.level == Level::working && (issue == Issue::pluginMissing || issue == Issue::pluginOutdated);

    Step lightroom;
    lightroom.title = "1. Lightroom Classic";
    // An installed but unsupported Lightroom still needs action.
    lightroom.state = s.lightroomInstalled && issue != Issue::unsupportedLightroom ? StepState::done : StepState::actionNeeded;
    lightroom.rowTitle = "Lightroom";
    lightroom.value = s.lightroomVersion.value_or("\u2014");
    lightroom.explanation = "Requires Lightroom Classic 13.3 or later. Initial testing used the current version; "
                            "compatibility with all versions is still being checked.";
    // The button stays on the page in each state and is only disabled when Lightroom is missing or
    // already running.
    lightroom.button = Button{Button::Kind::openLightroom, "Open Lightroom", std::nullopt,
                              s.lightroomInstalled && !s.lightroomRunning, false};
    page.steps.push_back(lightroom);

    Step plugin;
    plugin.title = "2. Kestrune Plug-in";
    plugin.state = pluginCurrent ? StepState::done : installing ? StepState::inProgress : StepState::actionNeeded;
    plugin.rowTitle = "Plug-in";
    // The value is independent of the state: an outdated plug-in shows its version while the step
    // still asks for action.
    plugin.value = s.pluginVersion ? *s.pluginVersion : s.pluginInstalled ? "No version info" : "Not installed";
    plugin.explanation = "The old version is backed up. Installation does not change photos or the catalog.";
    if (plugin.state == StepState::done && input.pluginInstalledAt) {
        plugin.note = replacePlaceholder(
            "Installed by Kestrune at %@ in Lightroom's Modules folder. Photos and the catalog are not touched.",
            format(*input.pluginInstalledAt, false));
    }
    if (plugin.state == StepState::actionNeeded && issue != Issue::unsupportedLightroom) {
        // A running Lightroom has to be closed as part of the installation, so it gets the
        // combined action.
        FirstRunAction carried = s.lightroomRunning ? FirstRunAction::closeLightroomAndInstall : FirstRunAction::installNow;
        // Avoids offering the same action twice. With Lightroom closed and an old plug-in
        // installed, a primary action of `installNow` leaves this step without a button; any other
        // primary, or none, gives it "Update plug-in".
        if (guidance.primary != carried) {
            Button button = performButton(carried);
            // Only the plain installation is renamed; the combined action keeps its label, which
            // comes from `performButton`.
            if (carried == FirstRunAction::installNow) button.title = s.pluginInstalled ? "Update plug-in" : "Install plug-in";
            plugin.button = button;
        }
    }
    page.steps.push_back(plugin);

    Step accessibility;
    accessibility.title = "3. Accessibility";
    accessibility.state = s.accessibilityGranted ? StepState::done : StepState::actionNeeded;
    accessibility.rowTitle = "Accessibility";
    accessibility.value = s.accessibilityGranted ? "Access granted" : "Permission required";
    accessibility.explanation = "Allow Kestrune in macOS Settings \u2192 Privacy & Security \u2192 Accessibility. "
                                "Kestrune never grants itself permission.";
    Button open = performButton(FirstRunAction::openAccessibilitySettings);
    open.title = "Open Accessibility permissions\u2026";
    // Set whether or not access is granted, so the permissions stay reachable from a finished
    // step.
    accessibility.button = open;
    page.steps.push_back(accessibility);

    Step running;
    running.title = "4. Running in Lightroom";
    // A fresh heartbeat decides first. Without one the step is in progress only while setup is
    // actively waiting for the plug-in; a wait at another level needs action.
    running.state = s.heartbeatFresh ? StepState::done
                    : issue == Issue::waitingForPlugin && guidance.level == Level::working ? StepState::inProgress
                                                                                           : StepState::actionNeeded;
    running.rowTitle = "Kestrune in Lightroom";
    running.value = s.heartbeatFresh ? "Connected to Lightroom" : "Not connected";
    running.explanation = "Shows whether the Lightroom plug-in is responding. If Lightroom is open but disconnected, "
                          "check that the Kestrune plug-in is enabled.";
    // Offered only while disconnected and with a plug-in installed, as there is otherwise no need
    // or nothing to show.
    if (!s.heartbeatFresh && s.pluginInstalled) {
        running.button = Button{Button::Kind::showPluginFolder, "Show plug-in folder", std::nullopt, true, false};
    }
    page.steps.push_back(running);

    for (const auto& notice : input.notices) {
        page.notices.push_back(Notice{notice.title, notice.detailText(), performButton(notice.action)});
    }
    return page;
}

}  // namespace kestrune
