#pragma once

#include "TelemetryCore/TelemetryEncodingCache.hpp"
#include "TelemetryCore/TelemetryEvent.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The local record of recent events and breadcrumbs that a problem report draws on. Its JSON is
// {"events":[…],"breadcrumbs":[…]}, both keys required.
struct TelemetryJournal {
    static constexpr std::size_t kMaximumEvents = 50;
    static constexpr std::size_t kMaximumBreadcrumbs = 12;

    std::vector<TelemetryEvent> events;       // oldest first, never a manual report
    std::vector<TelemetryCrumb> breadcrumbs;  // oldest first, no two neighbours equal

    // Adds a breadcrumb unless it equals the last one; keeps the last 12.
    void crumb(TelemetryCrumb crumb);
    // Adds an event (a manual report is ignored) and prunes.
    void append(TelemetryEvent event, double now);
    // Drops the events outside the window (168 hours back to 24 ahead of `now`'s hour), then the
    // oldest beyond 50.
    void prune(double now);

    // The compact JSON; with a cache, events encoded before are not encoded again.
    std::optional<std::string> encoded() const;
    std::optional<std::string> encoded(TelemetryEncodingCache& cache) const;
    // Reads a stored journal as it is (no pruning or limits); none when it does not decode.
    static std::optional<TelemetryJournal> decode(std::string_view bytes);
    // Every event brought within the event rules (TelemetryEvent::withinRules).
    void bringWithinRules();
};

// Drops the events whose hour lies outside the window around `now` (from 168 hours before the
// current hour to 24 hours after it, both ends included), then the oldest beyond `limit`; the
// others keep their order.
void pruneTelemetryEvents(std::vector<TelemetryEvent>& events, double now, std::size_t limit);
// Brings every stored event within the event rules (TelemetryEvent::withinRules).
void bringTelemetryEventsWithinRules(std::vector<TelemetryEvent>& events);
// Reads a stored journal or outbox as it is: the "events" member into `events` as stored, then
// `rest` reads the store's other members (it throws TelemetryJson::DecodeError on a wrong one).
// False when anything is not JSON, missing, mistyped or unknown.
bool decodeTelemetryStore(std::string_view bytes, std::vector<TelemetryEvent>& events,
                          const std::function<void(const nlohmann::json&)>& rest);

}  // namespace kestrune
