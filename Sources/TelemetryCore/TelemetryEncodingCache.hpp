#pragma once

#include "TelemetryCore/TelemetryEvent.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrune {

// The compact JSON of events that are written again and again (the stores are rewritten after
// every event): an event is encoded once and its text reused while the same event is asked for.
class TelemetryEncodingCache {
public:
    // The event's compact JSON; none when it cannot be encoded.
    const std::string* compact(const TelemetryEvent& event);
    // Forgets every event that is in none of the lists.
    void keepOnly(std::initializer_list<const std::vector<TelemetryEvent>*> lists);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        TelemetryEvent event;
        std::string json;
    };
    std::unordered_map<Uuid, Entry> entries_;
};

// A store's JSON object: `head` (its opening brace and the members before "events", ending in
// `"events":`), the events as an array, each event's text from the cache, and the closing brace.
// The text is built in one piece of the final size; none when an event cannot be encoded.
std::optional<std::string> encodeStore(std::string_view head, const std::vector<TelemetryEvent>& events,
                                       TelemetryEncodingCache& cache);

}  // namespace kestrune
