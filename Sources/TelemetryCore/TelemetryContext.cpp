/*
 * Reduces counts to coarse ranges, names the state enums and carries the whole state through JSON
 * and back. Encoding writes an enum as its text from a constant table and decoding looks the text
 * up in the same table, so changing an entry makes JSON stored with the old text undecodable.
 * Decoding takes the version strings as they come; TelemetryEvent holds them to the version
 * pattern.
 */
#include "TelemetryCore/TelemetryContext.hpp"

#include "TelemetryCore/TelemetryJson.hpp"
#include "TelemetryCore/TelemetryRawValues.hpp"

namespace kestrune {
namespace {

constexpr TelemetryRawValues<TelemetryBucket, 5> kBuckets{{"0", "1", "2-10", "11-100", "101+"}};
constexpr TelemetryRawValues<TelemetryPhase, 6> kPhases{{"unknown", "ready", "active", "paused", "blocked", "error"}};
constexpr TelemetryRawValues<TelemetryAI, 4> kAIStates{{"unknown", "running", "done", "failed"}};
// Listed in the enum's order, since position is what pairs a text with its issue; a new issue
// needs the same place in both.
constexpr TelemetryRawValues<TelemetryIssue, 11> kIssues{{
    "unknown", "lightroomMissing", "unsupportedLightroom", "bundleUnavailable", "pluginMissing", "pluginOutdated",
    "pluginNewer", "lightroomClosed", "permissionMissing", "waitingForPlugin", "ready",
}};

}  // namespace

TelemetryBucket telemetryBucket(std::int64_t count) {
    // Zero and negative counts share a range. The tests rise, so each needs only its upper bound:
    // 10 passes `<= 10` and is "2-10", 11 falls to the next and is "11-100", 101 fails them all
    // and is "101+".
    if (count <= 0) return TelemetryBucket::zero;
    if (count == 1) return TelemetryBucket::one;
    if (count <= 10) return TelemetryBucket::small;
    if (count <= 100) return TelemetryBucket::medium;
    return TelemetryBucket::large;
}

std::string_view toString(TelemetryBucket bucket) { return kBuckets.name(bucket); }
std::optional<TelemetryBucket> telemetryBucketFromString(std::string_view text) { return kBuckets.parse(text); }
std::string_view toString(TelemetryPhase phase) { return kPhases.name(phase); }
std::optional<TelemetryPhase> telemetryPhaseFromString(std::string_view text) { return kPhases.parse(text); }
std::string_view toString(TelemetryAI ai) { return kAIStates.name(ai); }
std::optional<TelemetryAI> telemetryAIFromString(std::string_view text) { return kAIStates.parse(text); }
std::string_view toString(TelemetryIssue issue) { return kIssues.name(issue); }
std::optional<TelemetryIssue> telemetryIssueFromString(std::string_view text) { return kIssues.parse(text); }

nlohmann::json TelemetryContext::toJson() const {
    nlohmann::json json = {
        {"selected", toString(selected)},   {"recorded", toString(recorded)}, {"busy", busy},
        {"issue", toString(issue)},         {"correction", toString(correction)}, {"ai", toString(ai)},
    };
    // An absent version leaves its key out instead of writing null.
    if (pluginVersion) json["pluginVersion"] = *pluginVersion;
    if (lightroomVersion) json["lightroomVersion"] = *lightroomVersion;
    return json;
}

TelemetryContext TelemetryContext::fromJson(const nlohmann::json& json) {
    using namespace TelemetryJson;
    TelemetryContext context;
    // A text outside the table throws, as a missing key does; no required field falls back to its
    // default.
    context.selected = enumeration(required(json, "selected"), telemetryBucketFromString);
    context.recorded = enumeration(required(json, "recorded"), telemetryBucketFromString);
    context.busy = boolean(required(json, "busy"));
    context.issue = enumeration(required(json, "issue"), telemetryIssueFromString);
    context.correction = enumeration(required(json, "correction"), telemetryPhaseFromString);
    context.ai = enumeration(required(json, "ai"), telemetryAIFromString);
    if (auto* value = optional(json, "pluginVersion")) context.pluginVersion = string(*value);
    if (auto* value = optional(json, "lightroomVersion")) context.lightroomVersion = string(*value);
    return context;
}

}  // namespace kestrune
