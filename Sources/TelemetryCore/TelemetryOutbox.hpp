#pragma once

#include "TelemetryCore/TelemetryEncodingCache.hpp"
#include "TelemetryCore/TelemetryEvent.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The events waiting to be sent automatically, with the day's quota. Its JSON is
// {"events":[…],"day":…,"accepted":…}, all three keys required, so the quota holds across restarts.
struct TelemetryOutbox {
    static constexpr std::size_t kMaximumEvents = 20;
    static constexpr std::int64_t kDailyQuota = 20;

    std::vector<TelemetryEvent> events;  // oldest first
    std::int64_t day = 0;                // the quota's UTC day (Unix seconds / 86400)
    std::int64_t accepted = 0;           // events accepted on `day`

    // Offers an event: prunes; renews the quota on another day; refuses it beyond the day's 20,
    // with 20 queued, or (except manual reports) when a queued event has its code and hour.
    // Answers whether it was queued.
    bool enqueue(TelemetryEvent event, double now);
    // Drops the events outside the window, then the oldest beyond 20.
    void prune(double now);
    // Removes every event with that id.
    void remove(const Uuid& id);
    // Empties the queue; the day's count stays.
    void clear() { events.clear(); }

    // The compact JSON; with a cache, events encoded before are not encoded again.
    std::optional<std::string> encoded() const;
    std::optional<std::string> encoded(TelemetryEncodingCache& cache) const;
    // Reads a stored outbox as it is; none when it does not decode.
    static std::optional<TelemetryOutbox> decode(std::string_view bytes);
    // Every event brought within the event rules (TelemetryEvent::withinRules).
    void bringWithinRules();
};

}  // namespace kestrune
