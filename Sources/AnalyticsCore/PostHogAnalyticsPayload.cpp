/*
 * Builds the batch body in one string by streaming each event through the JSON writer, with
 * writeProperties adding the nested object. The writer only remembers a bad text and goes on, so
 * encode checks for failure once, after the last bracket, and then measures the finished size.
 */
#include "AnalyticsCore/PostHogAnalyticsPayload.hpp"

#include "Platform/DateText.hpp"
#include "AnalyticsCore/AnalyticsJsonWriter.hpp"

namespace kestrune::PostHogAnalyticsPayload {
namespace {

// Expects the writer to be inside the open event object, and closes only the properties object it
// opened itself.
void writeProperties(AnalyticsJsonWriter& writer, const AnalyticsEvent& event) {
    const AnalyticsEnvironment& environment = event.environment;
    writer.key("properties");
    writer.beginObject();
    writer.field("$process_person_profile", false);
    writer.field("$geoip_disable", true);
    // The explicit type is needed: a plain int converts equally well to the int64 and bool
    // overloads of field, and the call would be ambiguous.
    writer.field("schema", std::int64_t{1});
    writer.field("source", "kestrune_desktop");
    writer.field("flow_session", event.session.string());
    writer.field("step", rawValue(event.step));
    writer.field("outcome", rawValue(event.outcome));
    writer.field("action", rawValue(event.action));
    if (event.durationSeconds) writer.field("duration_seconds", *event.durationSeconds);
    writer.field("app_version", environment.appVersion);
    if (environment.pluginVersion) writer.field("plugin_version", *environment.pluginVersion);
    if (environment.lightroomVersion) writer.field("lightroom_version", *environment.lightroomVersion);
    writer.field("os_major", environment.osMajor);
    writer.field("os_minor", environment.osMinor);
    writer.field("architecture", environment.architecture);
    writer.field("language", environment.language);
    writer.field("cohort", rawValue(environment.cohort));
    writer.field("in_applications", environment.inApplications);
    writer.endObject();
}

}  // namespace

std::variant<std::string, Failure> encode(const std::vector<AnalyticsEvent>& events,
                                          const AnalyticsConfiguration& configuration) {
    if (!configuration.batchURL() || events.size() > kMaximumEvents) return Failure::configuration;
    std::string body;
    // An estimate that limits reallocation, not a limit: 20 events reserve 160 + 12800 = 12960
    // bytes.
    body.reserve(160 + 640 * events.size());
    AnalyticsJsonWriter writer(body);
    writer.beginObject();
    writer.field("api_key", configuration.projectToken);
    writer.key("batch");
    writer.beginArray();
    for (const AnalyticsEvent& event : events) {
        writer.beginObject();
        writer.field("event", rawValue(event.name));
        // The flow identifier stands in the distinct_id place, so events of one flow share it and
        // a new flow gets another.
        writer.field("distinct_id", event.flow.string());
        writer.field("uuid", event.id.string());
        writer.field("timestamp", DateText::iso8601Milliseconds(event.timestamp));
        writeProperties(writer, event);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    if (!writer.ok()) return Failure::encoding;
    // Counts bytes after escaping; a body of exactly 32768 still passes. A refused text is
    // reported first, even when the body is also too large.
    if (body.size() > kMaximumBody) return Failure::tooLarge;
    return body;
}

}  // namespace kestrune::PostHogAnalyticsPayload
