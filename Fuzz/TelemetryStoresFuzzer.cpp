// The error reports' stores ("journal.json", "outbox.json") and single events as an earlier
// version, another copy of the application or damage left them. A store that decodes encodes
// and decodes back to the same store; its events brought within the rules stay there (a second
// pass changes nothing) and still encode; pruning keeps the limits.
#include "FuzzSupport.hpp"

#include "TelemetryCore/TelemetryJournal.hpp"
#include "TelemetryCore/TelemetryOutbox.hpp"

#include <cstdint>
#include <string_view>

using namespace kestrune;

namespace {

constexpr double kNow = 1800000000.0;

// Stores compare whole.
bool same(const TelemetryJournal& a, const std::optional<TelemetryJournal>& b) {
    return b && a.events == b->events && a.breadcrumbs == b->breadcrumbs;
}
bool same(const TelemetryOutbox& a, const std::optional<TelemetryOutbox>& b) {
    return b && a.events == b->events && a.day == b->day && a.accepted == b->accepted;
}

void checkWithinRules(const std::vector<TelemetryEvent>& events) {
    for (const auto& event : events) {
        FUZZ_CHECK(event.withinRules() == event);
        FUZZ_CHECK(event.breadcrumbs.size() <= TelemetryEvent::kMaximumBreadcrumbs);
        if (event.crash) FUZZ_CHECK(event.crash->frames.size() <= TelemetryCrash::kMaximumFrames);
        if (event.recentEvents) FUZZ_CHECK(event.recentEvents->size() <= TelemetryEvent::kMaximumRecentEvents);
        FUZZ_CHECK(event.encoded(false).has_value());
    }
}

template <class Store>
void checkStore(std::string_view bytes, std::size_t maximumEvents) {
    auto store = Store::decode(bytes);
    if (!store) return;
    // Decoded JSON holds only UTF-8 texts, so every decoded store can be written.
    auto encoded = store->encoded();
    FUZZ_CHECK(encoded.has_value());
    FUZZ_CHECK(same(*store, Store::decode(*encoded)));

    store->bringWithinRules();
    checkWithinRules(store->events);
    store->prune(kNow);
    FUZZ_CHECK(store->events.size() <= maximumEvents);
    // What is left lies from 168 hours before the current hour to 24 hours after it.
    const auto hour = TelemetryEvent::hourOf(kNow);
    for (const auto& event : store->events) FUZZ_CHECK(event.occurredHour >= hour - 168 && event.occurredHour <= hour + 24);
    auto pruned = store->encoded();
    FUZZ_CHECK(pruned.has_value() && same(*store, Store::decode(*pruned)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkStore<TelemetryJournal>(bytes, TelemetryJournal::kMaximumEvents);
    checkStore<TelemetryOutbox>(bytes, TelemetryOutbox::kMaximumEvents);

    if (auto event = TelemetryEvent::decode(bytes)) {
        auto encoded = event->encoded(false);
        FUZZ_CHECK(encoded.has_value() && TelemetryEvent::decode(*encoded) == event);
        auto pretty = event->encoded(true);
        FUZZ_CHECK(pretty.has_value() && TelemetryEvent::decode(*pretty) == event);
        const TelemetryEvent ruled = event->withinRules();
        FUZZ_CHECK(ruled.id == event->id && ruled.code == event->code && ruled.occurredHour == event->occurredHour);
        checkWithinRules({ruled});
    }
    return 0;
}
