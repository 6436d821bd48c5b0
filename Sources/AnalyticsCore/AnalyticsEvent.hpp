#pragma once

#include "AnalyticsCore/AnalyticsEnumerations.hpp"
#include "AnalyticsCore/AnalyticsEnvironment.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace kestrune {

// One usage-analytics event: a product milestone of one flow and one run of the application.
// Stored in the analytics queue as JSON with upper-case UUIDs and the time as seconds since
// 2001-01-01 00:00:00 UTC; "durationSeconds" (and the environment's missing versions) left out.
struct AnalyticsEvent {
    static constexpr std::int64_t kLongestDuration = 86400;
    // Unix seconds of 2001-01-01 00:00:00 UTC, where stored times count from.
    static constexpr double kReferenceDate = 978307200.0;

    Uuid id;
    AnalyticsName name = AnalyticsName::started;
    double timestamp = 0;  // Unix seconds
    Uuid flow;
    Uuid session;
    AnalyticsEnvironment environment;
    AnalyticsStep step = AnalyticsStep::unknown;
    AnalyticsOutcome outcome = AnalyticsOutcome::none;
    AnalyticsAction action = AnalyticsAction::none;
    std::optional<std::int64_t> durationSeconds;

    // An empty value for decoding into.
    AnalyticsEvent() = default;
    // A new event with a fresh random id, made at `now` (Unix seconds). Never fails.
    AnalyticsEvent(AnalyticsName name, const Uuid& flow, const Uuid& session, AnalyticsEnvironment environment,
                   AnalyticsStep step, AnalyticsOutcome outcome, AnalyticsAction action, std::optional<double> duration,
                   double now);

    bool operator==(const AnalyticsEvent&) const = default;

    // Whole seconds, halves rounded away from zero, held to 0…86400; none without a finite duration.
    static std::optional<std::int64_t> wholeSeconds(std::optional<double> duration);

    // The event brought within the constructor's rules (environment and duration), keeping its id,
    // name, time, flow, session, step, outcome and action. Stored events are decoded as they were
    // written; this is applied to them before they are sent.
    AnalyticsEvent cleaned() const;

    // The stored form, written member by member; `toJson` is the same as a document.
    void write(AnalyticsJsonWriter& writer) const;
    nlohmann::json toJson() const;
    // Takes the stored values as they are; throws StrictJson::DecodeError.
    static AnalyticsEvent fromJson(const nlohmann::json& json);
};

}  // namespace kestrune
