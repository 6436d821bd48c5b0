/*
 * Turns a tracked-state record into a small observation, giving up at the first check that fails.
 * The size and the exact line count come first, because the fixed indexes used afterwards rely on
 * them. The observation is built only once the markers, time, counts and flag have passed.
 */
#include "TelemetryCore/TelemetryObservation.hpp"

#include "Platform/Platform.hpp"
#include "Platform/TextServices.hpp"
#include "Platform/Unicode.hpp"

#include <cmath>

namespace kestrune {

std::optional<TelemetryObservation> TelemetryObservation::parse(std::string_view state, double now,
                                                                 const TextServices& text) {
    if (state.size() > kMaximumSize) return std::nullopt;
    auto split = Unicode::exactLines<13>(state);
    if (!split) return std::nullopt;
    const auto& lines = *split;
    if (lines[0] != "v1" || lines[7] != "v3" || lines[9] != "dispatch-v1") return std::nullopt;

    auto time = Unicode::parseDecimal(lines[1]);
    // The negated comparison also refuses a NaN `now`. A record 4.9 s away in either direction
    // passes; one exactly 5 s away does not.
    if (!time || !std::isfinite(*time) || !(std::fabs(now - *time) < 5)) return std::nullopt;
    auto selected = Unicode::parseInteger(lines[2]);
    auto recorded = Unicode::parseInteger(lines[3]);
    if (!selected || *selected < 0 || !recorded || *recorded < 0) return std::nullopt;
    if (lines[5] != "busy" && lines[5] != "idle") return std::nullopt;

    TelemetryObservation observation;
    observation.selected = telemetryBucket(*selected);
    observation.recorded = telemetryBucket(*recorded);
    observation.busy = lines[5] == "busy";
    if (!lines[6].empty()) {
        auto unsupported = text.regularExpression("not supported|not yet supported|unsupported", true);
        // Without a usable expression the text still counts as an error, just of the general kind.
        bool isUnsupported = unsupported && unsupported->firstMatch(lines[6]).has_value();
        observation.error = isUnsupported ? TelemetryCode::syncUnsupported : TelemetryCode::syncError;
    }
    // Text that is no UUID leaves this empty and does not fail the record.
    observation.rejected = Uuid::parse(lines[12]);
    return observation;
}

std::optional<TelemetryObservation> TelemetryObservation::parse(std::string_view state, double now) {
    return parse(state, now, Platform::current().text);
}

}  // namespace kestrune
