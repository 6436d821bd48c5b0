/*
 * Reduces the gathered facts to one verdict and gives both the facts and the verdict a text form.
 * The verdict is computed on demand from the fields and is not stored, so it is absent from the
 * JSON object and follows from the facts again once they are read back. Each verdict has a
 * sentence for the user and a fixed name for programs, and the name can be turned back into the
 * verdict. Nothing here queries the system or changes a snapshot once it is made.
 */
#include "Kestrune/Connection/ConnectionSnapshot.hpp"

#include "Kestrune/Connection/PluginInstaller.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;

// The list that issueFromString searches. A new case must be added here as well as to the
// switches; otherwise toString could write its name but the name would not be read back.
constexpr Issue kIssues[] = {Issue::lightroomMissing, Issue::unsupportedLightroom, Issue::bundleUnavailable,
                             Issue::pluginMissing,    Issue::pluginOutdated,       Issue::pluginNewer,
                             Issue::lightroomClosed,  Issue::permissionMissing,    Issue::waitingForPlugin,
                             Issue::ready};

}  // namespace

// The first failing check wins, so the order decides what the user is told to do first. It also
// guards the optionals: both plug-in versions are known to be present before they are dereferenced
// in the comparison.
Issue ConnectionSnapshot::issue() const {
    if (!lightroomInstalled) return Issue::lightroomMissing;
    // An installed Lightroom whose version could not be read passes this check: only a version
    // known to be too low is refused. For example, 13.2 stops here, while 13.3 and an absent
    // version go on.
    if (lightroomVersion && PluginInstaller::compareVersions(*lightroomVersion, kMinimumLightroom) < 0) {
        return Issue::unsupportedLightroom;
    }
    if (!requiredPluginVersion) return Issue::bundleUnavailable;
    if (!pluginInstalled) return Issue::pluginMissing;
    if (!pluginVersion) return Issue::pluginOutdated;
    // Newer is split off first because its remedy is the opposite one: the app must change, not
    // the plug-in. With 1.4 required, an installed 1.5 ends here and 1.3 falls through to the next
    // line.
    if (PluginInstaller::compareVersions(*pluginVersion, *requiredPluginVersion) > 0) return Issue::pluginNewer;
    // Compares the texts themselves, so two spellings that rank as equal still count as outdated.
    if (*pluginVersion != *requiredPluginVersion) return Issue::pluginOutdated;
    // Matching version numbers are not enough: a correction module that is not ready is reported
    // as outdated too, which leads the user to the same plug-in update.
    if (!correctionModuleReady) return Issue::pluginOutdated;
    // Comes after the installation checks because their remedies need Lightroom closed; asking to
    // open it earlier would send the user the wrong way.
    if (!lightroomRunning) return Issue::lightroomClosed;
    if (!accessibilityGranted) return Issue::permissionMissing;
    // Must follow the check for a running Lightroom: capture() reports no fresh heartbeat while it
    // is closed, which would otherwise show up here as a plug-in that does not respond.
    if (!heartbeatFresh) return Issue::waitingForPlugin;
    return Issue::ready;
}

nlohmann::json ConnectionSnapshot::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["appVersion"] = appVersion;
    if (lightroomVersion) json["lightroomVersion"] = *lightroomVersion;
    json["lightroomInstalled"] = lightroomInstalled;
    json["lightroomRunning"] = lightroomRunning;
    json["pluginInstalled"] = pluginInstalled;
    if (pluginVersion) json["pluginVersion"] = *pluginVersion;
    if (requiredPluginVersion) json["requiredPluginVersion"] = *requiredPluginVersion;
    json["accessibilityGranted"] = accessibilityGranted;
    json["heartbeatFresh"] = heartbeatFresh;
    json["correctionModuleReady"] = correctionModuleReady;
    return json;
}

// The keys must match those of toJson. Unknown keys are ignored, and one bad field discards the
// whole snapshot, so a partly filled one is never returned.
std::optional<ConnectionSnapshot> ConnectionSnapshot::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    ConnectionSnapshot snapshot;
    auto text = [&](const char* key, std::string& field) {
        auto found = json.find(key);
        if (found == json.end() || !found->is_string()) return false;
        field = found->get<std::string>();
        return true;
    };
    // Absence and null both succeed and leave the field empty, which matches toJson leaving such
    // keys out. A value of another type fails: the number 13.3 is refused where the text "13.3" is
    // accepted.
    auto optionalText = [&](const char* key, std::optional<std::string>& field) {
        auto found = json.find(key);
        if (found == json.end() || found->is_null()) return true;
        if (!found->is_string()) return false;
        field = found->get<std::string>();
        return true;
    };
    // No conversion takes place: 1 or "true" is refused, and so is a missing key.
    auto flag = [&](const char* key, bool& field) {
        auto found = json.find(key);
        if (found == json.end() || !found->is_boolean()) return false;
        field = found->get<bool>();
        return true;
    };
    bool ok = text("appVersion", snapshot.appVersion) && optionalText("lightroomVersion", snapshot.lightroomVersion) &&
              flag("lightroomInstalled", snapshot.lightroomInstalled) &&
              flag("lightroomRunning", snapshot.lightroomRunning) && flag("pluginInstalled", snapshot.pluginInstalled) &&
              optionalText("pluginVersion", snapshot.pluginVersion) &&
              optionalText("requiredPluginVersion", snapshot.requiredPluginVersion) &&
              flag("accessibilityGranted", snapshot.accessibilityGranted) &&
              flag("heartbeatFresh", snapshot.heartbeatFresh) &&
              flag("correctionModuleReady", snapshot.correctionModuleReady);
    if (!ok) return std::nullopt;
    return snapshot;
}

std::string_view description(Issue issue) {
    switch (issue) {
    case Issue::lightroomMissing: return "Lightroom Classic was not found. Install it through Adobe Creative Cloud.";
    case Issue::unsupportedLightroom: return "This version of Kestrune requires Lightroom Classic 13.3 or later.";
    case Issue::bundleUnavailable: return "The bundled plug-in is missing or damaged.";
    case Issue::pluginMissing: return "The plug-in is not installed yet. Close Lightroom and install it below.";
    case Issue::pluginOutdated: return "App and plug-in versions differ. Close Lightroom and update the plug-in.";
    case Issue::pluginNewer:
        return "A newer plug-in is installed. Use the matching app version; downgrading is not performed.";
    case Issue::lightroomClosed: return "Open Lightroom to check the connection.";
    case Issue::permissionMissing: return "Allow Accessibility access for Kestrune in macOS Settings.";
    case Issue::waitingForPlugin:
        return "The plug-in is not responding. Check that Kestrune is enabled in Lightroom\u2019s Plug-in Manager. "
               "After updating, restart Lightroom and open Develop.";
    case Issue::ready:
        return "Lightroom and the plug-in are responding, and permission is granted. Kestrune is ready to use.";
    }
    // Reached only by a value outside the enumeration, which gets an empty text.
    return {};
}

std::string_view toString(Issue issue) {
    switch (issue) {
    case Issue::lightroomMissing: return "lightroomMissing";
    case Issue::unsupportedLightroom: return "unsupportedLightroom";
    case Issue::bundleUnavailable: return "bundleUnavailable";
    case Issue::pluginMissing: return "pluginMissing";
    case Issue::pluginOutdated: return "pluginOutdated";
    case Issue::pluginNewer: return "pluginNewer";
    case Issue::lightroomClosed: return "lightroomClosed";
    case Issue::permissionMissing: return "permissionMissing";
    case Issue::waitingForPlugin: return "waitingForPlugin";
    case Issue::ready: return "ready";
    }
    return {};
}

// The match is exact and case-sensitive: "ready" is found, "Ready" is not.
std::optional<Issue> issueFromString(std::string_view text) {
    for (Issue issue : kIssues) {
        if (toString(issue) == text) return issue;
    }
    return std::nullopt;
}

}  // namespace kestrune
