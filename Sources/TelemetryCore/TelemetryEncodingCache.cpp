#include "TelemetryCore/TelemetryEncodingCache.hpp"

#include <unordered_set>

namespace kestrune {

const std::string* TelemetryEncodingCache::compact(const TelemetryEvent& event) {
    auto found = entries_.find(event.id);
    // Two stored events may share an id: the text is reused only for the very same event.
    if (found != entries_.end() && found->second.event == event) return &found->second.json;
    auto json = event.encoded(false);
    if (!json) return nullptr;
    auto& entry = entries_[event.id];
    entry.event = event;
    entry.json = std::move(*json);
    return &entry.json;
}

void TelemetryEncodingCache::keepOnly(std::initializer_list<const std::vector<TelemetryEvent>*> lists) {
    std::unordered_set<Uuid> kept;
    for (const auto* list : lists) {
        for (const auto& event : *list) kept.insert(event.id);
    }
    std::erase_if(entries_, [&](const auto& entry) { return !kept.contains(entry.first); });
}

std::optional<std::string> encodeStore(std::string_view head, const std::vector<TelemetryEvent>& events,
                                       TelemetryEncodingCache& cache) {
    // Each text is copied out before the next event is encoded: two events of a store may share
    // an id, and the second one's text then takes the first one's place in the cache.
    std::string out(head);
    out += '[';
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string* json = cache.compact(events[i]);
        if (!json) return std::nullopt;
        if (i > 0) out += ',';
        out += *json;
    }
    out += "]}";
    return out;
}

}  // namespace kestrune
