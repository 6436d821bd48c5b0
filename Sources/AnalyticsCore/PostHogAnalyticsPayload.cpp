#include "AnalyticsCore/PostHogAnalyticsPayload.hpp"

#include "Platform/DateText.hpp"

#include <nlohmann/json.hpp>

namespace kestrune::PostHogAnalyticsPayload {
namespace {

using Json = nlohmann::ordered_json;

Json properties(const AnalyticsEvent& event) {
    const AnalyticsEnvironment& environment = event.environment;
    Json json = {
        {"$process_person_profile", false},
        {"$geoip_disable", true},
        {"schema", 1},
        {"source", "kestrune_desktop"},
        {"flow_session", event.session.string()},
        {"step", rawValue(event.step)},
        {"outcome", rawValue(event.outcome)},
        {"action", rawValue(event.action)},
    };
    if (event.durationSeconds) json["duration_seconds"] = *event.durationSeconds;
    json["app_version"] = environment.appVersion;
    if (environment.pluginVersion) json["plugin_version"] = *environment.pluginVersion;
    if (environment.lightroomVersion) json["lightroom_version"] = *environment.lightroomVersion;
    json["os_major"] = environment.osMajor;
    json["os_minor"] = environment.osMinor;
    json["architecture"] = environment.architecture;
    json["language"] = environment.language;
    json["cohort"] = rawValue(environment.cohort);
    json["in_applications"] = environment.inApplications;
    return json;
}

}  // namespace

std::variant<std::string, Failure> encode(const std::vector<AnalyticsEvent>& events,
                                          const AnalyticsConfiguration& configuration) {
    if (!configuration.batchURL() || events.size() > kMaximumEvents) return Failure::configuration;
    Json batch = Json::array();
    for (const auto& event : events) {
        batch.push_back(Json{
            {"event", rawValue(event.name)},
            {"distinct_id", event.flow.string()},
            {"uuid", event.id.string()},
            {"timestamp", DateText::iso8601Milliseconds(event.timestamp)},
            {"properties", properties(event)},
        });
    }
    Json payload = {{"api_key", configuration.projectToken}, {"batch", std::move(batch)}};
    std::string body;
    try {
        body = payload.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception&) {
        return Failure::encoding;
    }
    if (body.size() > kMaximumBody) return Failure::tooLarge;
    return body;
}

}  // namespace kestrune::PostHogAnalyticsPayload
