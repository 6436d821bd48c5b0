/*
 * Keeps a bounded record of recent events and breadcrumbs and turns it into JSON text and back.
 * The free functions work on a plain event vector, so the outbox shares them and passes its own
 * limit and member reader. Appending prunes at once, but decoding only reads, so a loaded journal
 * meets the event rules and limits only after bringWithinRules and prune are called.
 */
#include "TelemetryCore/TelemetryJournal.hpp"

#include "TelemetryCore/TelemetryJson.hpp"

#include <algorithm>

namespace kestrune {

void pruneTelemetryEvents(std::vector<TelemetryEvent>& events, double now, std::size_t limit) {
    std::int64_t hour = TelemetryEvent::hourOf(now);
    // At hour 1000, events of hours 832 to 1024 stay, while 831 and 1025 go.
    std::erase_if(events, [hour](const TelemetryEvent& event) {
        return event.occurredHour < hour - 168 || event.occurredHour > hour + 24;
    });
    // Cutting from the front drops the oldest only because events are appended in order. The size
    // check keeps the iterator from landing before begin().
    if (events.size() > limit) events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(limit));
}

void bringTelemetryEventsWithinRules(std::vector<TelemetryEvent>& events) {
    for (auto& event : events) event = event.withinRules();
}

bool decodeTelemetryStore(std::string_view bytes, std::vector<TelemetryEvent>& events,
                          const std::function<void(const nlohmann::json&)>& rest) {
    using namespace TelemetryJson;
    try {
        nlohmann::json json = parse(bytes);
        // A failure further on leaves the events read so far in `events`; both decode methods then
        // discard their half-filled object.
        for (const auto& event : array(required(json, "events"))) events.push_back(TelemetryEvent::fromJson(event));
        rest(json);
        return true;
    } catch (const DecodeError&) {
        return false;
    }
}

void TelemetryJournal::crumb(TelemetryCrumb crumb) {
    if (!breadcrumbs.empty() && breadcrumbs.back() == crumb) return;
    breadcrumbs.push_back(crumb);
    // A decoded journal may hold more than the maximum, so the whole excess is cut here, not just
    // one entry.
    if (breadcrumbs.size() > kMaximumBreadcrumbs) {
        breadcrumbs.erase(breadcrumbs.begin(), breadcrumbs.end() - static_cast<std::ptrdiff_t>(kMaximumBreadcrumbs));
    }
}

void TelemetryJournal::append(TelemetryEvent event, double now) {
    if (event.code == TelemetryCode::manualReport) return;
    events.push_back(std::move(event));
    prune(now);
}

void TelemetryJournal::prune(double now) { pruneTelemetryEvents(events, now, kMaximumEvents); }

std::optional<std::string> TelemetryJournal::encoded() const {
    TelemetryEncodingCache cache;
    return encoded(cache);
}

std::optional<std::string> TelemetryJournal::encoded(TelemetryEncodingCache& cache) const {
    std::string head = "{\"breadcrumbs\":[";
    // The names are written without JSON escaping, so toString must not yield quotes or
    // backslashes.
    for (std::size_t i = 0; i < breadcrumbs.size(); ++i) {
        head += i > 0 ? ",\"" : "\"";
        head += toString(breadcrumbs[i]);
        head += '"';
    }
    head += "],\"events\":";
    return encodeStore(head, events, cache);
}

std::optional<TelemetryJournal> TelemetryJournal::decode(std::string_view bytes) {
    using namespace TelemetryJson;
    TelemetryJournal journal;
    bool decoded = decodeTelemetryStore(bytes, journal.events, [&](const nlohmann::json& json) {
        for (const auto& crumb : array(required(json, "breadcrumbs"))) {
            journal.breadcrumbs.push_back(enumeration(crumb, telemetryCrumbFromString));
        }
    });
    if (!decoded) return std::nullopt;
    return journal;
}

void TelemetryJournal::bringWithinRules() { bringTelemetryEventsWithinRules(events); }

}  // namespace kestrune
