#include "TelemetryCore/TelemetryJournal.hpp"

#include "TelemetryCore/TelemetryJson.hpp"

#include <algorithm>

namespace kestrune {

bool inTelemetryWindow(const TelemetryEvent& event, double now) {
    std::int64_t hour = TelemetryEvent::hourOf(now);
    return event.occurredHour >= hour - 168 && event.occurredHour <= hour + 24;
}

void TelemetryJournal::crumb(TelemetryCrumb crumb) {
    if (!breadcrumbs.empty() && breadcrumbs.back() == crumb) return;
    breadcrumbs.push_back(crumb);
    if (breadcrumbs.size() > kMaximumBreadcrumbs) {
        breadcrumbs.erase(breadcrumbs.begin(), breadcrumbs.end() - static_cast<std::ptrdiff_t>(kMaximumBreadcrumbs));
    }
}

void TelemetryJournal::append(TelemetryEvent event, double now) {
    if (event.code == TelemetryCode::manualReport) return;
    events.push_back(std::move(event));
    prune(now);
}

void TelemetryJournal::prune(double now) {
    std::erase_if(events, [now](const TelemetryEvent& event) { return !inTelemetryWindow(event, now); });
    if (events.size() > kMaximumEvents) {
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(kMaximumEvents));
    }
}

std::optional<std::string> TelemetryJournal::encoded() const {
    TelemetryEncodingCache cache;
    return encoded(cache);
}

std::optional<std::string> TelemetryJournal::encoded(TelemetryEncodingCache& cache) const {
    std::string head = "{\"breadcrumbs\":[";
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
    try {
        nlohmann::json json = parse(bytes);
        TelemetryJournal journal;
        for (const auto& event : array(required(json, "events"))) journal.events.push_back(TelemetryEvent::fromJson(event));
        for (const auto& crumb : array(required(json, "breadcrumbs"))) {
            journal.breadcrumbs.push_back(enumeration(crumb, telemetryCrumbFromString));
        }
        return journal;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

void TelemetryJournal::bringWithinRules() {
    for (auto& event : events) event = event.withinRules();
}

}  // namespace kestrune
