#pragma once

#include "Platform/ScreenCapture.hpp"
#include "Platform/Uuid.hpp"
#include "TelemetryCore/TelemetryCode.hpp"
#include "TelemetryCore/TelemetryContext.hpp"
#include "TelemetryCore/TelemetryCrash.hpp"
#include "TelemetryCore/TelemetryUnsupportedDiagnostic.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One error-report event. Everything that may leave the process is reduced when the event is
// made: versions must match the version pattern, counts are buckets, free text is filtered and
// cut, crash frames keep only their image class, identifier and offset, and the optional parts
// exist only for the codes that need them.
struct TelemetryEvent {
    static constexpr std::size_t kMaximumBreadcrumbs = 12;
    static constexpr std::size_t kMaximumRecentEvents = 8;
    static constexpr std::size_t kMaximumNoteScalars = 1000;

    std::int64_t schema = 1;
    Uuid id;
    TelemetryCode code = TelemetryCode::testEvent;
    std::string appVersion = "0.0";
    std::int64_t osMajor = 13;
    std::int64_t osMinor = 0;
    std::string arch = "x86_64";
    std::int64_t occurredHour = 0;
    TelemetryContext context;
    std::vector<TelemetryCrumb> breadcrumbs;
    std::optional<TelemetryCrash> crash;                        // `nativeCrash` only
    std::optional<std::string> note;                           // `manualReport` only
    std::optional<std::vector<TelemetryEvent>> recentEvents;   // `manualReport` only
    std::optional<TelemetryUnsupportedDiagnostic> unsupported;  // `syncUnsupported` only

    // An empty value for decoding into; events are made with the constructors below.
    TelemetryEvent() = default;
    // Makes an event with a fresh random id at `now` (Unix seconds), reading the running
    // operating system's version from the current platform. Never fails.
    TelemetryEvent(TelemetryCode code, std::string_view appVersion, TelemetryContext context,
                   std::vector<TelemetryCrumb> breadcrumbs, std::optional<TelemetryCrash> crash,
                   std::optional<std::string> note, std::optional<std::vector<TelemetryEvent>> recentEvents,
                   std::optional<TelemetryUnsupportedDiagnostic> unsupported, double now);
    // The same with the operating system's version given.
    TelemetryEvent(TelemetryCode code, std::string_view appVersion, TelemetryContext context,
                   std::vector<TelemetryCrumb> breadcrumbs, std::optional<TelemetryCrash> crash,
                   std::optional<std::string> note, std::optional<std::vector<TelemetryEvent>> recentEvents,
                   std::optional<TelemetryUnsupportedDiagnostic> unsupported, double now,
                   OperatingSystemVersion system);

    bool operator==(const TelemetryEvent&) const = default;

    // The text when it matches "^[0-9]{1,3}(\.[0-9]{1,4}){1,3}$", else none.
    static std::optional<std::string> safeVersion(std::optional<std::string_view> version);
    // Whole hours since 1970-01-01 00:00 UTC (truncated toward zero).
    static std::int64_t hourOf(double now);

    // A stored event brought back within the rules the constructor applies (version pattern,
    // clamps, fixed schema and architecture, 12 breadcrumbs, only the parts its code admits, the
    // note filter, the rules for earlier events, the frame rules, 32 unsupported fields), keeping
    // its id, code and hour. Decoding takes stored events as they are; this is applied to them
    // before they are used or sent.
    TelemetryEvent withinRules() const;

    // The JSON: compact (no whitespace) or indented with sorted keys. None when it cannot be
    // encoded.
    std::optional<std::string> encoded(bool pretty) const;
    nlohmann::json toJson() const;
    // Reads an event as stored, without the constructor's reductions (a nested unsupported-payload
    // diagnostic applies its own field rules). Throws TelemetryJson::DecodeError.
    static TelemetryEvent fromJson(const nlohmann::json& json, int depth = 0);
    // Reads an event's JSON bytes; none when anything is missing, mistyped or unknown.
    static std::optional<TelemetryEvent> decode(std::string_view bytes);

    // Earlier events nested deeper than this are refused when decoding.
    static constexpr int kMaximumNesting = 8;
};

}  // namespace kestrune
