/*
 * Builds connection snapshots and guidance values for the shell's tests. snapshotWith starts from
 * the ready snapshot and spoils only the fields that one issue needs, so a change to readySnapshot
 * also changes what each of those snapshots means.
 */
#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <optional>
#include <string>

namespace kestrune::testing {

// A snapshot of a working connection.
inline ConnectionSnapshot readySnapshot() {
    // The installed and the required plug-in version are equal, so the plug-in counts as neither
    // outdated nor newer.
    ConnectionSnapshot s;
    s.appVersion = "1.0.0";
    s.lightroomVersion = "14.1";
    s.lightroomInstalled = true;
    s.lightroomRunning = true;
    s.pluginInstalled = true;
    s.pluginVersion = "1.0.0";
    s.requiredPluginVersion = "1.0.0";
    s.accessibilityGranted = true;
    s.heartbeatFresh = true;
    s.correctionModuleReady = true;
    return s;
}

// A snapshot whose first failed check is `issue`.
inline ConnectionSnapshot snapshotWith(ConnectionSnapshot::Issue issue) {
    using Issue = ConnectionSnapshot::Issue;
    ConnectionSnapshot s = readySnapshot();
    switch (issue) {
    // An application that is not installed cannot be running, so both fields change together.
    case Issue::lightroomMissing: s.lightroomInstalled = false; s.lightroomRunning = false; break;
    case Issue::unsupportedLightroom: s.lightroomVersion = "12.5"; break;
    case Issue::bundleUnavailable: s.requiredPluginVersion.reset(); break;
    case Issue::pluginMissing: s.pluginInstalled = false; s.pluginVersion.reset(); break;
    // Compared with the required 1.0.0, 0.9.0 is older and the 2.0.0 below is newer.
    case Issue::pluginOutdated: s.pluginVersion = "0.9.0"; break;
    case Issue::pluginNewer: s.pluginVersion = "2.0.0"; break;
    // Here and for the missing permission the heartbeat goes too, since a fresh one would
    // contradict the state.
    case Issue::lightroomClosed: s.lightroomRunning = false; s.heartbeatFresh = false; break;
    case Issue::permissionMissing: s.accessibilityGranted = false; s.heartbeatFresh = false; break;
    case Issue::waitingForPlugin: s.heartbeatFresh = false; break;
    case Issue::ready: break;
    }
    return s;
}

// The wait values stay empty unless given, which lets a test tell a step without a running wait
// from one that has waited for some seconds.
inline FirstRunGuidance guidanceOf(FirstRunGuidance::Level level, std::string title = "",
                                   std::optional<int> waited = std::nullopt, std::optional<int> waitLimit = std::nullopt) {
    FirstRunGuidance g;
    g.level = level;
    g.title = std::move(title);
    g.waited = waited;
    g.waitLimit = waitLimit;
    return g;
}

}  // namespace kestrune::testing
