/*
 * Builds analytics events, stores them as JSON and reads them back. A new event gets its rules
 * applied on construction; a stored one passes through fromJson as it was written and needs
 * cleaned before it meets them. The environment handles its own part of each step, nested inside
 * the event's object. In memory the time is in Unix seconds, and only the stored form counts from
 * the reference date.
 */
#include "AnalyticsCore/AnalyticsEvent.hpp"

#include "AnalyticsCore/AnalyticsJsonWriter.hpp"
#include "Platform/StrictJson.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// Text that is no UUID throws the same error type as the other decoding failures, so callers need
// only one handler.
Uuid uuid(const nlohmann::json& value) {
    auto parsed = Uuid::parse(StrictJson::string(value));
    if (!parsed) throw StrictJson::DecodeError("not a UUID");
    return *parsed;
}

}  // namespace

// The id is drawn anew each time, so two events made from the same arguments still differ. The
// time is taken as given, without a check.
AnalyticsEvent::AnalyticsEvent(AnalyticsName name, const Uuid& flow, const Uuid& session,
                               AnalyticsEnvironment environment, AnalyticsStep step, AnalyticsOutcome outcome,
                               AnalyticsAction action, std::optional<double> duration, double now)
    : id(Uuid::random()),
      name(name),
      timestamp(now),
      flow(flow),
      session(session),
      environment(std::move(environment)),
      step(step),
      outcome(outcome),
      action(action),
      durationSeconds(wholeSeconds(duration)) {}

std::optional<std::int64_t> AnalyticsEvent::wholeSeconds(std::optional<double> duration) {
    if (!duration || !std::isfinite(*duration)) return std::nullopt;
    // std::round rounds halves away from zero.
    double rounded = std::clamp(std::round(*duration), 0.0, static_cast<double>(kLongestDuration));
    // Rounding and clamping come before the cast because converting a NaN or a double beyond the
    // integer's range is undefined. So 2.5 gives 3, -4.2 gives 0 and 1e300 gives 86400.
    return static_cast<std::int64_t>(rounded);
}

AnalyticsEvent AnalyticsEvent::cleaned() const {
    AnalyticsEvent clean = *this;
    clean.environment = environment.cleaned();
    // An absent duration stays absent and does not become 0; a stored -5 becomes 0.
    if (durationSeconds) clean.durationSeconds = std::clamp<std::int64_t>(*durationSeconds, 0, kLongestDuration);
    return clean;
}

void AnalyticsEvent::write(AnalyticsJsonWriter& writer) const {
    writer.beginObject();
    writer.field("id", id.string());
    writer.field("name", rawValue(name));
    writer.key("timestamp");
    // Unix time 978307260 is written as 60, and fromJson adds the same constant back.
    writer.number(timestamp - kReferenceDate);
    writer.field("flow", flow.string());
    writer.field("session", session.string());
    // The key comes first, and the environment then writes its whole object as the value.
    writer.key("environment");
    environment.write(writer);
    writer.field("step", rawValue(step));
    writer.field("outcome", rawValue(outcome));
    writer.field("action", rawValue(action));
    if (durationSeconds) writer.field("durationSeconds", *durationSeconds);
    writer.endObject();
}

nlohmann::json AnalyticsEvent::toJson() const {
    std::string text;
    AnalyticsJsonWriter writer(text);
    write(writer);
    // Text that does not parse gives a discarded value here instead of an exception.
    return nlohmann::json::parse(text, nullptr, false);
}

AnalyticsEvent AnalyticsEvent::fromJson(const nlohmann::json& json) {
    using namespace StrictJson;
    AnalyticsEvent event;
    event.id = uuid(required(json, "id"));
    event.name = enumeration<AnalyticsName>(required(json, "name"), analyticsNameFromRawValue);
    event.timestamp = number(required(json, "timestamp")) + kReferenceDate;
    event.flow = uuid(required(json, "flow"));
    event.session = uuid(required(json, "session"));
    event.environment = AnalyticsEnvironment::fromJson(required(json, "environment"));
    event.step = enumeration<AnalyticsStep>(required(json, "step"), analyticsStepFromRawValue);
    event.outcome = enumeration<AnalyticsOutcome>(required(json, "outcome"), analyticsOutcomeFromRawValue);
    event.action = enumeration<AnalyticsAction>(required(json, "action"), analyticsActionFromRawValue);
    if (const auto* value = optional(json, "durationSeconds")) event.durationSeconds = integer(*value);
    return event;
}

}  // namespace kestrune
