#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Ten facts about the connection between the application and Lightroom, and the first
// missing step they show.
struct ConnectionSnapshot {
    // In the order the checks are made; the text form of each is its case name.
    enum class Issue {
        lightroomMissing,
        unsupportedLightroom,
        bundleUnavailable,
        pluginMissing,
        pluginOutdated,
        pluginNewer,
        lightroomClosed,
        permissionMissing,
        waitingForPlugin,
        ready,
    };

    std::string appVersion;
    std::optional<std::string> lightroomVersion;
    bool lightroomInstalled = false;
    bool lightroomRunning = false;
    bool pluginInstalled = false;
    std::optional<std::string> pluginVersion;
    std::optional<std::string> requiredPluginVersion;
    bool accessibilityGranted = false;
    bool heartbeatFresh = false;
    bool correctionModuleReady = false;

    bool operator==(const ConnectionSnapshot&) const = default;

    // The first failed check, or ready. Pure.
    Issue issue() const;

    // The JSON object keyed by the field names; absent optional fields are left out.
    nlohmann::json toJson() const;
    // Reads that form back; none when a required field is missing or any field has another type.
    static std::optional<ConnectionSnapshot> fromJson(const nlohmann::json& json);

    // The lowest Lightroom version the connection accepts.
    static constexpr const char* kMinimumLightroom = "13.3";
};

// The user-facing sentence of an issue.
std::string_view description(ConnectionSnapshot::Issue issue);
// The case name; and the case of a name, none for any other text.
std::string_view toString(ConnectionSnapshot::Issue issue);
std::optional<ConnectionSnapshot::Issue> issueFromString(std::string_view text);

}  // namespace kestrune
