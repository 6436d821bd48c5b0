/*
 * Queues events for sending under two separate limits: the length of the queue and a count of
 * events accepted per day. Only enqueue raises that count, and removing or clearing events does
 * not lower it, so a freed place in the queue gives no quota back. The day and count are stored
 * beside the events, and pruning and decoding go through the functions shared with the journal.
 */
#include "TelemetryCore/TelemetryOutbox.hpp"

#include "TelemetryCore/TelemetryJournal.hpp"
#include "TelemetryCore/TelemetryJson.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

std::int64_t dayOf(double now) {
    // 172799 s is still day 1 and 172800 s is day 2. The clamp keeps the cast within the 64-bit
    // range, and a time that is not finite becomes day 0.
    double day = std::trunc(now / 86400.0);
    return std::isfinite(day) ? static_cast<std::int64_t>(std::clamp(day, -9.0e18, 9.0e18)) : 0;
}

}  // namespace

bool TelemetryOutbox::enqueue(TelemetryEvent event, double now) {
    // Pruning comes first so that expired events neither fill the queue nor count as duplicates.
    prune(now);
    std::int64_t today = dayOf(now);
    if (today == day) {
        if (accepted >= kDailyQuota) return false;
    } else {
        // Any different day, earlier or later, starts a new count, even if the event is then
        // refused below.
        day = today;
        accepted = 0;
    }
    if (events.size() >= kMaximumEvents) return false;
    if (event.code != TelemetryCode::manualReport) {
        bool duplicate = std::any_of(events.begin(), events.end(), [&](const TelemetryEvent& queued) {
            return queued.code == event.code && queued.occurredHour == event.occurredHour;
        });
        if (duplicate) return false;
    }
    // Counted only after the last check, so a refused event uses no quota.
    ++accepted;
    events.push_back(std::move(event));
    return true;
}

void TelemetryOutbox::prune(double now) { pruneTelemetryEvents(events, now, kMaximumEvents); }

void TelemetryOutbox::remove(const Uuid& id) {
    std::erase_if(events, [&](const TelemetryEvent& event) { return event.id == id; });
}

std::optional<std::string> TelemetryOutbox::encoded() const {
    TelemetryEncodingCache cache;
    return encoded(cache);
}

std::optional<std::string> TelemetryOutbox::encoded(TelemetryEncodingCache& cache) const {
    return encodeStore("{\"accepted\":" + std::to_string(accepted) + ",\"day\":" + std::to_string(day) + ",\"events\":",
                       events, cache);
}

std::optional<TelemetryOutbox> TelemetryOutbox::decode(std::string_view bytes) {
    using namespace TelemetryJson;
    TelemetryOutbox outbox;
    bool decoded = decodeTelemetryStore(bytes, outbox.events, [&](const nlohmann::json& json) {
        outbox.day = integer(required(json, "day"));
        outbox.accepted = integer(required(json, "accepted"));
    });
    if (!decoded) return std::nullopt;
    return outbox;
}

void TelemetryOutbox::bringWithinRules() { bringTelemetryEventsWithinRules(events); }

}  // namespace kestrune
