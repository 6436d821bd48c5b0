#pragma once

#include "Platform/Uuid.hpp"
#include "TelemetryCore/TelemetryCode.hpp"
#include "TelemetryCore/TelemetryContext.hpp"

#include <optional>
#include <string_view>

namespace kestrune {

class TextServices;

// What the error reports take from the plug-in's tracked-state record: the counts as buckets,
// the busy flag, whether it reports an error and of which kind, and the last rejected request.
struct TelemetryObservation {
    static constexpr std::size_t kMaximumSize = 8192;

    TelemetryBucket selected = TelemetryBucket::zero;
    TelemetryBucket recorded = TelemetryBucket::zero;
    bool busy = false;
    std::optional<TelemetryCode> error;  // syncUnsupported or syncError
    std::optional<Uuid> rejected;

    bool operator==(const TelemetryObservation&) const = default;

    // Reads a whole record: at most 8192 bytes, exactly 13 lines split at "\n" (nothing trimmed),
    // line 1 "v1", line 8 "v3", line 10 "dispatch-v1", line 2 a finite time less than 5 s from
    // `now`, lines 3 and 4 non-negative decimal integers, line 6 "busy" or "idle". Line 7 non-empty
    // is an error: `syncUnsupported` when it contains "not supported", "not yet supported" or
    // "unsupported" without regard to case, else `syncError`. Line 13 is the rejected request when
    // it is a UUID. None when any check fails.
    static std::optional<TelemetryObservation> parse(std::string_view state, double now, const TextServices& text);
    // The same with the current platform's text services.
    static std::optional<TelemetryObservation> parse(std::string_view state, double now);
};

}  // namespace kestrune
