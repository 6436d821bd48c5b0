#pragma once

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "AnalyticsCore/AnalyticsEvent.hpp"

#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// The request body of the analytics service's batch capture: {"api_key": <token>, "batch": [...]},
// one item per event with its name, flow (as "distinct_id"), id, UTC time with milliseconds and
// properties — the fixed "$process_person_profile" false, "$geoip_disable" true, "schema" 1 and
// "source" "kestrune_desktop", then the event's session, step, outcome, action, duration and
// environment. Keys without a value are left out, never written as null. Pure.
namespace PostHogAnalyticsPayload {

enum class Failure {
    configuration,  // the configuration has no batch URL, or more than 20 events were given
    tooLarge,       // the body exceeds 32,768 bytes
    encoding,       // the JSON writer refused a text (not UTF-8)
};

inline constexpr std::size_t kMaximumEvents = 20;
inline constexpr std::size_t kMaximumBody = 32768;

// The UTF-8 JSON body, or why there is none. An empty list gives an empty "batch".
std::variant<std::string, Failure> encode(const std::vector<AnalyticsEvent>& events,
                                          const AnalyticsConfiguration& configuration);

}  // namespace PostHogAnalyticsPayload
}  // namespace kestrune
