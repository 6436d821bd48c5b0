#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A count reduced to a range: "0" (0 and below), "1", "2-10", "11-100", "101+".
enum class TelemetryBucket { zero, one, small, medium, large };
TelemetryBucket telemetryBucket(std::int64_t count);
std::string_view toString(TelemetryBucket bucket);
std::optional<TelemetryBucket> telemetryBucketFromString(std::string_view text);

// The hold correction's phase as last sampled; raw values are the case names.
enum class TelemetryPhase { unknown, ready, active, paused, blocked, error };
std::string_view toString(TelemetryPhase phase);
std::optional<TelemetryPhase> telemetryPhaseFromString(std::string_view text);

// The plug-in's AI-settings update as last sampled; raw values are the case names.
enum class TelemetryAI { unknown, running, done, failed };
std::string_view toString(TelemetryAI ai);
std::optional<TelemetryAI> telemetryAIFromString(std::string_view text);

// The connection check's issue as sent: `unknown`, then the connection issues by name.
enum class TelemetryIssue {
    unknown,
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
std::string_view toString(TelemetryIssue issue);
std::optional<TelemetryIssue> telemetryIssueFromString(std::string_view text);

// The application's state attached to every event. Its JSON keys are the field names; the two
// versions are left out when absent, every other key is required when decoding.
struct TelemetryContext {
    TelemetryBucket selected = TelemetryBucket::zero;
    TelemetryBucket recorded = TelemetryBucket::zero;
    bool busy = false;
    TelemetryIssue issue = TelemetryIssue::unknown;
    TelemetryPhase correction = TelemetryPhase::unknown;
    TelemetryAI ai = TelemetryAI::unknown;
    std::optional<std::string> pluginVersion;
    std::optional<std::string> lightroomVersion;

    bool operator==(const TelemetryContext&) const = default;

    nlohmann::json toJson() const;
    // Throws TelemetryJson::DecodeError.
    static TelemetryContext fromJson(const nlohmann::json& json);
};

}  // namespace kestrune
