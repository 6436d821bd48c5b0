/*
 * Chooses the single message setup shows from a connection snapshot and setup's own progress.
 * make() first answers the issues that rule everything else out, sends a missing, outdated or
 * earlier plug-in through pluginRule(), and leaves the rest to connection(), which passes a
 * plug-in that is still awaited to waitingForPlugin(). The order of the checks is the logic: the
 * first that applies wins, so moving one changes which message the user sees. Nothing is
 * remembered between calls; elapsed times come from the timestamps in the context, so equal inputs
 * give equal guidance.
 */
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune {

std::string_view label(FirstRunAction action) {
    switch (action) {
    case FirstRunAction::installNow: return "Install plug-in now";
    case FirstRunAction::closeLightroomAndInstall: return "Close Lightroom and install";
    case FirstRunAction::restartLightroom: return "Restart Lightroom";
    case FirstRunAction::openLightroom: return "Open Lightroom";
    case FirstRunAction::openPluginManager: return "Open Plug-in Manager";
    case FirstRunAction::bringLightroomForward: return "Show Lightroom";
    case FirstRunAction::cancelLightroomClose: return "Cancel";
    case FirstRunAction::openAccessibilitySettings: return "Open Accessibility Settings\u2026";
    case FirstRunAction::openInputMonitoringSettings: return "Open Input Monitoring Settings\u2026";
    case FirstRunAction::enablePlugin: return "Enable plug-in";
    case FirstRunAction::copyPluginPath: return "Copy plug-in path";
    case FirstRunAction::showPluginFolder: return "Show plug-in folder";
    case FirstRunAction::showAppInFinder: return "Show in Finder";
    case FirstRunAction::quitOtherCopy: return "Quit the other copy";
    case FirstRunAction::checkForUpdates: return "Check for Updates\u2026";
    case FirstRunAction::downloadApp: return "Download Kestrune again";
    case FirstRunAction::getLightroom: return "Get Lightroom Classic";
    case FirstRunAction::openCreativeCloud: return "Open Creative Cloud";
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new action has no title yet.
    return "";
}

// Kept apart from label() so that a button can be reworded without changing the name of its
// action.
std::string_view toString(FirstRunAction action) {
    switch (action) {
    case FirstRunAction::installNow: return "installNow";
    case FirstRunAction::closeLightroomAndInstall: return "closeLightroomAndInstall";
    case FirstRunAction::restartLightroom: return "restartLightroom";
    case FirstRunAction::openLightroom: return "openLightroom";
    case FirstRunAction::openPluginManager: return "openPluginManager";
    case FirstRunAction::bringLightroomForward: return "bringLightroomForward";
    case FirstRunAction::cancelLightroomClose: return "cancelLightroomClose";
    case FirstRunAction::openAccessibilitySettings: return "openAccessibilitySettings";
    case FirstRunAction::openInputMonitoringSettings: return "openInputMonitoringSettings";
    case FirstRunAction::enablePlugin: return "enablePlugin";
    case FirstRunAction::copyPluginPath: return "copyPluginPath";
    case FirstRunAction::showPluginFolder: return "showPluginFolder";
    case FirstRunAction::showAppInFinder: return "showAppInFinder";
    case FirstRunAction::quitOtherCopy: return "quitOtherCopy";
    case FirstRunAction::checkForUpdates: return "checkForUpdates";
    case FirstRunAction::downloadApp: return "downloadApp";
    case FirstRunAction::getLightroom: return "getLightroom";
    case FirstRunAction::openCreativeCloud: return "openCreativeCloud";
    }
    return "";
}

const std::vector<FirstRunAction>& allFirstRunActions() {
    // Built once, on the first call. The list is kept by hand in the order of the enum, and the
    // compiler does not notice an omission, so a new action has to be added here as well as to
    // both switches.
    static const std::vector<FirstRunAction> all = {
        FirstRunAction::installNow,          FirstRunAction::closeLightroomAndInstall,
        FirstRunAction::restartLightroom,    FirstRunAction::openLightroom,
        FirstRunAction::openPluginManager,   FirstRunAction::bringLightroomForward,
        FirstRunAction::cancelLightroomClose, FirstRunAction::openAccessibilitySettings,
        FirstRunAction::openInputMonitoringSettings, FirstRunAction::enablePlugin,
        FirstRunAction::copyPluginPath,      FirstRunAction::showPluginFolder,
        FirstRunAction::showAppInFinder,     FirstRunAction::quitOtherCopy,
        FirstRunAction::checkForUpdates,     FirstRunAction::downloadApp,
        FirstRunAction::getLightroom,        FirstRunAction::openCreativeCloud,
    };
    return all;
}

std::string_view toString(FirstRunGuidance::Level level) {
    switch (level) {
    case FirstRunGuidance::Level::ready: return "ready";
    case FirstRunGuidance::Level::idle: return "idle";
    case FirstRunGuidance::Level::working: return "working";
    case FirstRunGuidance::Level::action: return "action";
    case FirstRunGuidance::Level::attention: return "attention";
    }
    return "";
}

// Only failures with advice of their own get a kind. Everything else, including setup's own error
// and the remaining values of the two failure enums, falls through to `other` and carries the
// error's sentence. An invalid bundle and an incomplete correction module share bundleDamaged
// because the remedy, a fresh download, is the same.
FirstRunFailure FirstRunFailure::classify(const SetupError& error) {
    if (const auto* install = std::get_if<InstallError>(&error)) {
        if (const auto* failure = install->as<PluginInstallerFailure>()) {
            if (*failure == PluginInstallerFailure::invalidBundle) return {Kind::bundleDamaged, {}};
            if (*failure == PluginInstallerFailure::foreignDestination) return {Kind::foreignPlugin, {}};
        }
        if (const auto* failure = install->as<CorrectionModuleFailure>()) {
            if (*failure == CorrectionModuleFailure::incomplete) return {Kind::bundleDamaged, {}};
            if (*failure == CorrectionModuleFailure::unknownLegacy) return {Kind::unknownLegacyModule, {}};
        }
    }
    return other(description(error));
}

namespace {

using Level = FirstRunGuidance::Level;
using Action = FirstRunAction;
using Issue = ConnectionSnapshot::Issue;

// Leaves both counters empty, so a message shows no progress unless waiting() adds it.
FirstRunGuidance guidance(Level level, std::string title, std::string detail, std::optional<Action> primary = {},
                          std::optional<Action> secondary = {}) {
    FirstRunGuidance g;
    g.level = level;
    g.title = std::move(title);
    g.detail = std::move(detail);
    g.primary = primary;
    g.secondary = secondary;
    return g;
}

// Sets the two counters together, because waitProgress() gives nothing when one is absent.
FirstRunGuidance waiting(FirstRunGuidance g, int waited, int limit) {
    g.waited = waited;
    g.waitLimit = limit;
    return g;
}

const char* const kAllowDetail =
    "In System Settings open Privacy & Security, Accessibility, and switch Kestrune on. If it is already listed and "
    "on, switch it off and on again, or remove it with \u2013 and add it again. Kestrune notices the change by "
    "itself.";

// Serves both the snapshot's permission flag and the permissionMissing issue, so the user reads
// the same advice either way.
FirstRunGuidance allowAccessibility() {
    return guidance(Level::action, "Allow Kestrune in Accessibility", kAllowDetail, Action::openAccessibilitySettings);
}

// `since` is the moment the close was requested, and `reinstall` only selects the sentence about
// what follows. The message counts up to 44 of 45 with Cancel as its one button. From 45 s it
// turns into an attention message that offers to show Lightroom first, since an unanswered dialog
// can hold up the quit; Cancel stays available as the second button.
FirstRunGuidance closing(const FirstRunContext& context, double since, bool reinstall) {
    const int waited = FirstRunGuidance::wholeSeconds(context.now, since);
    if (waited >= 45) {
        return guidance(Level::attention, "Lightroom is still open",
                        "Lightroom did not close. It may be waiting for your answer in a dialog. Show it and answer, "
                        "and Kestrune continues, or cancel.",
                        Action::bringLightroomForward, Action::cancelLightroomClose);
    }
    const char* detail = reinstall ? "Answer any save or backup question Lightroom asks. Kestrune installs the plug-in "
                                     "and opens Lightroom again as soon as it has closed."
                                   : "Answer any save or backup question Lightroom asks. Kestrune opens Lightroom "
                                     "again as soon as it has closed.";
    return waiting(guidance(Level::working, "Waiting for Lightroom to close\u2026", detail, std::nullopt,
                            Action::cancelLightroomClose),
                   waited, 45);
}

// The button order follows what has to happen first. For a foreign plug-in or an unknown module a
// retry is pointless until the user has moved it, so the folder comes first and the installation
// second. For other errors a plain retry may do, so the two are swapped. A damaged bundle offers
// no retry at all, because the same copy would fail again.
FirstRunGuidance failed(const FirstRunFailure& failure) {
    switch (failure.kind) {
    case FirstRunFailure::Kind::bundleDamaged:
        return guidance(Level::attention, "This copy of Kestrune is incomplete",
                        "Part of the app is missing, so the Lightroom plug-in cannot be installed. Download Kestrune "
                        "again and replace this copy.",
                        Action::downloadApp);
    case FirstRunFailure::Kind::unknownLegacyModule:
        return guidance(Level::attention, "An unknown older module blocks the installation",
                        "A modified or unrecognised Quorvale module is installed next to Kestrune and is left "
                        "untouched. Move Quorvale.lrplugin out of that folder, then try again.",
                        Action::showPluginFolder, Action::installNow);
    case FirstRunFailure::Kind::foreignPlugin:
        return guidance(Level::attention, "Another plug-in is in Kestrune's folder",
                        "Kestrune does not overwrite a plug-in it did not install. Move or rename Kestrune.lrplugin "
                        "in that folder, then try again.",
                        Action::showPluginFolder, Action::installNow);
    case FirstRunFailure::Kind::other: break;
    }
    return guidance(Level::attention, "The plug-in could not be installed", failure.message, Action::installNow,
                    Action::showPluginFolder);
}

// Counts from the start of the issue. pluginRule() comes here only with Lightroom closed and no
// failed attempt, which is why the text can say that Lightroom is not running. The limit itself
// still counts as waiting: 10 s shows 10 of 10, and 11 s offers the manual installation.
FirstRunGuidance installing(const FirstRunContext& context) {
    const int waited = FirstRunGuidance::wholeSeconds(context.now, context.issueSince);
    if (waited > 10) {
        return guidance(Level::action, "The plug-in is not installed yet",
                        "Kestrune could not start the installation by itself. Install it now.", Action::installNow,
                        Action::showPluginFolder);
    }
    return waiting(guidance(Level::working, "Installing the Kestrune plug-in\u2026",
                            "This takes a few seconds. Lightroom is not running, so nothing else is needed."),
                   waited, 10);
}

// Shared by the cases that need Lightroom closed before files change. While Lightroom runs, the
// state of the last installation is not looked at, so an earlier failure stays hidden until
// Lightroom has closed. Once it has closed, a leftover close request has no effect. `title` and
// `detail` are used only while Lightroom runs and no close has been requested.
FirstRunGuidance pluginRule(const ConnectionSnapshot& snapshot, const FirstRunContext& context, const char* title,
                            const char* detail) {
    if (snapshot.lightroomRunning) {
        if (context.closeRequestedAt) return closing(context, *context.closeRequestedAt, true);
        return guidance(Level::action, title, detail, Action::closeLightroomAndInstall);
    }
    if (context.install.kind == FirstRunContext::Install::Kind::failed) return failed(context.install.failure);
    return installing(context);
}

FirstRunGuidance waitingForPlugin(const FirstRunContext& context) {
    // The wait starts at the later of the two times, so that a fresh launch gets the full period.
    // With the issue since 100, a launch at 160 and now at 170, the wait is 10 s and not 70.
    double start = context.issueSince;
    if (context.lightroomLaunchedAt && *context.lightroomLaunchedAt > start) start = *context.lightroomLaunchedAt;
    const int waited = FirstRunGuidance::wholeSeconds(context.now, start);
    int limit = 30;
    if (context.reloadDelay > 0) {
        // While the shell still asks for a delay, the wait never runs out before it.
        const double delay = std::ceil(context.reloadDelay);
        // Added as doubles because the sum may exceed int, and compared with the maximum before
        // the cast, since converting an out-of-range double is undefined. After 40 s with a delay
        // of 2.5, the delay rounds up to 3 and the limit becomes 43, so the wait goes on. After 10
        // s the sum is 13 and the limit stays 30.
        const double sum = static_cast<double>(waited) + delay;
        if (sum >= 30) limit = sum >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
    }
    // The state of switching the plug-in on is considered only after this wait has run out; until
    // then the waiting message covers it.
    if (waited < limit) {
        return waiting(guidance(Level::working, FirstRunGuidance::kWaitingForPlugin,
                                "Lightroom loads its plug-ins while it opens; with a large catalog this can take a "
                                "minute."),
                       waited, limit);
    }
    using Enable = FirstRunContext::PluginEnable::Kind;
    const auto& enable = context.enable;
    if (enable.kind == Enable::running) {
        const int running = FirstRunGuidance::wholeSeconds(context.now, enable.since);
        // An attempt shows as running from 0 to 19 s. At 20 s it falls through to the advice below
        // even if its state is still `running`, so an attempt that never reports back cannot hold
        // this message forever.
        if (running <= 19) {
            return waiting(guidance(Level::working, FirstRunGuidance::kTurningPluginOn,
                                    "Kestrune is switching itself on in Lightroom's Plug-in Manager. This takes a few "
                                    "seconds."),
                           running, 20);
        }
    }
    // Comes before the comparison of launch and installation times, so that a plug-in known to be
    // absent from the list leads to adding it and not to a restart.
    if (enable.kind == Enable::notListed) {
        std::string detail =
            "Add it once in the open Plug-in Manager: click Add, press Shift-Command-G, paste the path (Command-V), "
            "press Return, then confirm.";
        if (enable.copied) detail += " Kestrune has copied the path for you.";
        return guidance(Level::attention, FirstRunGuidance::kNotInPluginList, detail, Action::copyPluginPath,
                        Action::showPluginFolder);
    }
    // Needs both times; when either is unknown, the general advice below applies. A launch at 500
    // and an installation at 600 ask for a restart, while equal times do not.
    if (context.lightroomLaunchedAt && context.pluginInstalledAt &&
        *context.lightroomLaunchedAt < *context.pluginInstalledAt) {
        return guidance(Level::attention, FirstRunGuidance::kStartedBeforeInstall,
                        "Restart Lightroom once so that it loads the plug-in.", Action::restartLightroom,
                        Action::enablePlugin);
    }
    // The first button depends on how the automatic attempt ended. If the Plug-in Manager could
    // not be operated, the user is sent there to do it by hand; in every other state Kestrune
    // offers to switch the plug-in on itself.
    return guidance(Level::attention, "Kestrune is not running in Lightroom",
                    "Most likely the plug-in is switched off. In Lightroom open File, Plug-in Manager, select Kestrune "
                    "and click Enable (or Reload). If it is not in the list at all, click Add and choose the "
                    "Kestrune.lrplugin folder (Show plug-in folder). If it already shows as enabled, restart "
                    "Lightroom.",
                    enable.kind == Enable::couldNotOperate ? Action::openPluginManager : Action::enablePlugin,
                    Action::restartLightroom);
}

FirstRunGuidance connection(const ConnectionSnapshot& snapshot, const FirstRunContext& context) {
    const Issue issue = snapshot.issue();
    // make() has already dealt with the cases that install something, so a close requested here is
    // a plain restart and the text must not promise an installation. It comes before the
    // permission checks so that they do not replace the message while Lightroom is closing.
    if (snapshot.lightroomRunning && context.closeRequestedAt) return closing(context, *context.closeRequestedAt, false);
    // Reads the flag and not the issue, so a missing permission is asked for even when the issue
    // is that Lightroom is closed.
    if (!snapshot.accessibilityGranted) return allowAccessibility();
    // Has to follow the check of the flag, because the text tells the user that Kestrune is
    // already listed as allowed.
    if (context.tapFailed) {
        return guidance(Level::attention, FirstRunGuidance::kPermissionRefused,
                        "Kestrune is listed as allowed, but macOS refuses it. This happens after the app was updated "
                        "or moved. In Accessibility settings switch Kestrune off and on again, or remove it with "
                        "\u2013 and add it again.",
                        Action::openAccessibilitySettings);
    }
    if (issue == Issue::waitingForPlugin) return waitingForPlugin(context);
    if (issue == Issue::permissionMissing) return allowAccessibility();
    if (issue == Issue::lightroomClosed) {
        // Only the wording differs: the installation is confirmed if this setup has just completed
        // one. Level and button are the same in both cases.
        if (context.install.kind == FirstRunContext::Install::Kind::installed) {
            return guidance(Level::idle, "The plug-in is installed",
                            "Open Lightroom. Kestrune connects by itself once Lightroom has started.",
                            Action::openLightroom);
        }
        return guidance(Level::idle, "Open Lightroom to continue", "Kestrune connects as soon as Lightroom is running.",
                        Action::openLightroom);
    }
    // An issue not caught above ends up here as Ready, so a new one needs its own branch in make()
    // or before this line.
    return guidance(Level::ready, "Ready",
                    "Lightroom and the plug-in are responding and access is allowed. You can use Kestrune.");
}

}  // namespace

// Reads since 100 and now 112.9 as 12. A start in the future, possible when the wall clock is set
// back, gives 0 and not a negative wait.
int FirstRunGuidance::wholeSeconds(double now, double since) {
    const double seconds = now - since;
    if (!(seconds > 0)) return 0;  // negative, or not a number
    // Must precede the cast, because converting a double beyond the range of int is undefined. An
    // infinite difference ends here too.
    if (seconds >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(seconds);
}

// A wait past its limit is held there, so 12 of 10 shows as 10 of 10. The total is raised to at
// least 1 so that a fraction of it can be computed, while the text keeps the real limit.
std::optional<FirstRunGuidance::WaitProgress> FirstRunGuidance::waitProgress() const {
    if (!waited || !waitLimit) return std::nullopt;
    const int limit = *waitLimit;
    const int value = std::min(*waited, limit);
    return WaitProgress{value, std::max(limit, 1),
                        "Waiting\u2026 " + std::to_string(value) + " of " + std::to_string(limit) + " s"};
}

FirstRunGuidance FirstRunGuidance::checking() {
    return guidance(Level::working, "Checking the connection\u2026", "");
}

FirstRunGuidance FirstRunGuidance::make(const ConnectionSnapshot& snapshot, const FirstRunContext& context) {
    switch (snapshot.issue()) {
    case Issue::lightroomMissing:
        return guidance(Level::attention, "Lightroom Classic was not found",
                        "Kestrune works with Lightroom Classic. Install it with Adobe Creative Cloud; this screen "
                        "continues by itself.",
                        Action::getLightroom);
    case Issue::unsupportedLightroom:
        return guidance(Level::attention, "Lightroom Classic is too old",
                        "Kestrune needs Lightroom Classic 13.3 or newer. Update it in Adobe Creative Cloud.",
                        Action::openCreativeCloud);
    // The wording matches the damaged bundle in failed(), since the user faces the same problem
    // whether it is found before or during an installation; change both together.
    case Issue::bundleUnavailable:
        return guidance(Level::attention, "This copy of Kestrune is incomplete",
                        "Part of the app is missing, so the Lightroom plug-in cannot be installed. Download Kestrune "
                        "again and replace this copy.",
                        Action::downloadApp);
    case Issue::pluginMissing:
        return pluginRule(snapshot, context, "The Kestrune plug-in is not installed",
                          "Kestrune needs its plug-in in Lightroom. Installing it does not touch your catalog or "
                          "photos. Lightroom has to close for this, and Kestrune opens it again afterwards.");
    case Issue::pluginOutdated:
        return pluginRule(snapshot, context, "The Kestrune plug-in needs an update",
                          "The plug-in in Lightroom belongs to a different version of the app. The old one is kept "
                          "as a backup. Lightroom has to close for this, and Kestrune opens it again afterwards.");
    // Offers no installation, as that would replace the newer plug-in with the older one from this
    // app.
    case Issue::pluginNewer:
        return guidance(Level::attention, "The Lightroom plug-in is newer than this app",
                        "Kestrune never installs an older plug-in over a newer one. Update Kestrune to the matching "
                        "version.",
                        Action::checkForUpdates);
    // Listed one by one in place of a default, so that a compiler can point out an issue that is
    // not handled here.
    case Issue::lightroomClosed:
    case Issue::permissionMissing:
    case Issue::waitingForPlugin:
    case Issue::ready: break;
    }
    // Checked after the issues of the current plug-in and before connection(), so an earlier
    // plug-in is dealt with even when the connection is otherwise ready.
    if (context.legacyPluginPresent) {
        return pluginRule(snapshot, context, "An old Kestrune plug-in has to be removed",
                          "A plug-in from an earlier Kestrune version is still installed and would conflict with the "
                          "new one. It is moved to a backup. Lightroom has to close for this, and Kestrune opens it "
                          "again afterwards.");
    }
    return connection(snapshot, context);
}

}  // namespace kestrune
