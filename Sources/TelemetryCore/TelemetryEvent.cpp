/*
 * Makes, restores and serialises error-report events under one set of limits. A new event is
 * reduced in its constructor; a stored one comes in through decode and fromJson unreduced, and
 * withinRules then applies the limits to a copy, so it has to run before a decoded event is used.
 * Both routes share the helpers for versions, notes, breadcrumbs and earlier events, so a changed
 * limit reaches both. Earlier events nest inside a report, which makes withinRules, toJson and
 * fromJson recursive.
 */
#include "TelemetryCore/TelemetryEvent.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/VersionPattern.hpp"
#include "TelemetryCore/TelemetryJson.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// The next Unicode scalar of UTF-8 text; an ill-formed sequence reads as U+FFFD and skips a byte.
char32_t nextScalar(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    long c = Unicode::decodeScalar(text, i);
    if (c >= 0) return static_cast<char32_t>(c);
    // decodeScalar may have moved the index, so it is set from the saved start: one byte on, which
    // also guarantees that the caller's loop advances.
    i = start + 1;
    return 0xFFFD;
}

// Removes every scalar below U+0020 but tab, line feed and carriage return; keeps 1000 scalars.
std::string filteredNote(std::string_view note) {
    std::string out;
    std::size_t kept = 0;
    // The limit counts kept scalars, not bytes or removed ones: "a", U+0001, "b" gives "ab" with a
    // count of 2, and a full note may take 4000 bytes.
    for (std::size_t i = 0; i < note.size() && kept < TelemetryEvent::kMaximumNoteScalars;) {
        char32_t c = nextScalar(note, i);
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) continue;
        Unicode::appendUtf8(out, c);
        ++kept;
    }
    return out;
}

std::vector<TelemetryEvent> admittedRecentEvents(const std::vector<TelemetryEvent>& events) {
    std::vector<TelemetryEvent> kept;
    for (const auto& event : events) {
        // Reports, and events that hold a list of their own (even an empty one), are left out, so
        // the result nests no further.
        if (event.code == TelemetryCode::manualReport || event.recentEvents) continue;
        kept.push_back(event);
    }
    // Cutting after the filter keeps refused events from using up places: of 11 events with 2
    // refused, 9 remain and the first is erased, leaving the last 8.
    if (kept.size() > TelemetryEvent::kMaximumRecentEvents) {
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(TelemetryEvent::kMaximumRecentEvents));
    }
    return kept;
}

void keepLastBreadcrumbs(std::vector<TelemetryCrumb>& breadcrumbs) {
    if (breadcrumbs.size() > TelemetryEvent::kMaximumBreadcrumbs) {
        breadcrumbs.erase(breadcrumbs.begin(),
                          breadcrumbs.end() - static_cast<std::ptrdiff_t>(TelemetryEvent::kMaximumBreadcrumbs));
    }
}

TelemetryContext safeContext(TelemetryContext context) {
    context.pluginVersion = TelemetryEvent::safeVersion(context.pluginVersion);
    context.lightroomVersion = TelemetryEvent::safeVersion(context.lightroomVersion);
    return context;
}

}  // namespace

std::optional<std::string> TelemetryEvent::safeVersion(std::optional<std::string_view> version) {
    if (!version || !matchesVersionPattern(*version)) return std::nullopt;
    return std::string(*version);
}

std::int64_t TelemetryEvent::hourOf(double now) {
    // Truncation makes 7199 seconds hour 1 and -1800 seconds hour 0.
    double hour = std::trunc(now / 3600.0);
    if (!std::isfinite(hour)) return 0;
    // Casting a double beyond the 64-bit range is undefined, and 9.0e18 lies just inside it (the
    // limit is about 9.22e18). NaN has to be gone by now, since clamping would not remove it.
    return static_cast<std::int64_t>(std::clamp(hour, -9.0e18, 9.0e18));
}

TelemetryEvent::TelemetryEvent(TelemetryCode code, std::string_view appVersion, TelemetryContext context,
                               std::vector<TelemetryCrumb> breadcrumbs, std::optional<TelemetryCrash> crash,
                               std::optional<std::string> note, std::optional<std::vector<TelemetryEvent>> recentEvents,
                               std::optional<TelemetryUnsupportedDiagnostic> unsupported, double now)
    : TelemetryEvent(code, appVersion, std::move(context), std::move(breadcrumbs), std::move(crash), std::move(note),
                     std::move(recentEvents), std::move(unsupported), now,
                     // The seam reports the running system's version with its screen-capture service.
                     Platform::current().screenCapture.operatingSystemVersion()) {}

// A version that fails the pattern becomes "0.0", and system numbers out of range go to the
// nearest bound: 12.5 is recorded as 13.5.
TelemetryEvent::TelemetryEvent(TelemetryCode code, std::string_view appVersion, TelemetryContext context,
                               std::vector<TelemetryCrumb> breadcrumbs, std::optional<TelemetryCrash> crash,
                               std::optional<std::string> note, std::optional<std::vector<TelemetryEvent>> recentEvents,
                               std::optional<TelemetryUnsupportedDiagnostic> unsupported, double now,
                               OperatingSystemVersion system)
    : id(Uuid::random()),
      code(code),
      appVersion(safeVersion(appVersion).value_or("0.0")),
      osMajor(std::clamp(system.major, 13, 99)),
      osMinor(std::clamp(system.minor, 0, 99)),
      occurredHour(hourOf(now)),
      context(safeContext(std::move(context))),
      breadcrumbs(std::move(breadcrumbs)) {
    // The parameter of the same name is already moved from; `this->` reaches the member.
    keepLastBreadcrumbs(this->breadcrumbs);
    // A part passed with a code that does not admit it is silently dropped.
    if (code == TelemetryCode::nativeCrash) this->crash = std::move(crash);
    if (code == TelemetryCode::syncUnsupported) this->unsupported = std::move(unsupported);
    if (code == TelemetryCode::manualReport) {
        if (recentEvents) this->recentEvents = admittedRecentEvents(*recentEvents);
        if (note) this->note = filteredNote(*note);
    }
}

// Starts from a default event and copies field by field, so schema and architecture return to
// their defaults and a part the code does not admit is simply never copied.
TelemetryEvent TelemetryEvent::withinRules() const {
    TelemetryEvent event;
    event.id = id;
    event.code = code;
    event.occurredHour = occurredHour;
    event.appVersion = safeVersion(appVersion).value_or("0.0");
    // The type is spelled out because the 64-bit field and the int bounds would otherwise give
    // clamp conflicting types.
    event.osMajor = std::clamp<std::int64_t>(osMajor, 13, 99);
    event.osMinor = std::clamp<std::int64_t>(osMinor, 0, 99);
    event.context = safeContext(context);
    event.breadcrumbs = breadcrumbs;
    keepLastBreadcrumbs(event.breadcrumbs);
    if (code == TelemetryCode::nativeCrash && crash) {
        std::vector<TelemetryCrash::Frame> frames;
        for (const auto& frame : crash->frames) {
            if (frames.size() == TelemetryCrash::kMaximumFrames) break;
            // Rebuilding through the filtering constructor removes what fromJson let in, such as
            // an offset stored on a `system` frame.
            frames.emplace_back(frame.image, frame.uuid, frame.offset);
        }
        event.crash = crash;
        event.crash->frames = std::move(frames);
    }
    if (code == TelemetryCode::syncUnsupported && unsupported) event.unsupported = unsupported->limited();
    if (code == TelemetryCode::manualReport) {
        if (note) event.note = filteredNote(*note);
        if (recentEvents) {
            event.recentEvents.emplace();
            // An admitted event is never a report, so its own withinRules call skips this block
            // and the recursion ends there.
            for (const auto& earlier : admittedRecentEvents(*recentEvents)) event.recentEvents->push_back(earlier.withinRules());
        }
    }
    return event;
}

nlohmann::json TelemetryEvent::toJson() const {
    nlohmann::json crumbs = nlohmann::json::array();
    for (auto crumb : breadcrumbs) crumbs.push_back(toString(crumb));
    nlohmann::json json = {
        {"schema", schema},
        {"id", id.string()},
        {"code", toString(code)},
        {"appVersion", appVersion},
        {"osMajor", osMajor},
        {"osMinor", osMinor},
        {"arch", arch},
        {"occurredHour", occurredHour},
        {"context", context.toJson()},
        {"breadcrumbs", std::move(crumbs)},
    };
    if (crash) json["crash"] = crash->toJson();
    if (note) json["note"] = *note;
    // A present but empty list is written as [], distinct from an absent one, which has no key.
    if (recentEvents) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& event : *recentEvents) list.push_back(event.toJson());
        json["recentEvents"] = std::move(list);
    }
    if (unsupported) json["unsupported"] = unsupported->toJson();
    return json;
}

std::optional<std::string> TelemetryEvent::encoded(bool pretty) const { return TelemetryJson::dump(toJson(), pretty); }

TelemetryEvent TelemetryEvent::fromJson(const nlohmann::json& json, int depth) {
    using namespace TelemetryJson;
    // Checked before anything is read, which bounds the recursion: the outermost event has depth
    // 0, so 8 is still accepted and 9 throws.
    if (depth > kMaximumNesting) throw DecodeError("earlier events nested too deeply");
    TelemetryEvent event;
    event.schema = integer(required(json, "schema"));
    auto id = Uuid::parse(string(required(json, "id")));
    if (!id) throw DecodeError("not a UUID");
    event.id = *id;
    event.code = enumeration(required(json, "code"), telemetryCodeFromString);
    event.appVersion = string(required(json, "appVersion"));
    event.osMajor = integer(required(json, "osMajor"));
    event.osMinor = integer(required(json, "osMinor"));
    event.arch = string(required(json, "arch"));
    event.occurredHour = integer(required(json, "occurredHour"));
    event.context = TelemetryContext::fromJson(required(json, "context"));
    for (const auto& crumb : array(required(json, "breadcrumbs"))) {
        event.breadcrumbs.push_back(enumeration(crumb, telemetryCrumbFromString));
    }
    if (auto* value = optional(json, "crash")) event.crash = TelemetryCrash::fromJson(*value);
    if (auto* value = optional(json, "note")) event.note = string(*value);
    if (auto* value = optional(json, "unsupported")) event.unsupported = TelemetryUnsupportedDiagnostic::fromJson(*value);
    if (auto* value = optional(json, "recentEvents")) {
        event.recentEvents.emplace();
        for (const auto& earlier : array(*value)) event.recentEvents->push_back(fromJson(earlier, depth + 1));
    }
    return event;
}

std::optional<TelemetryEvent> TelemetryEvent::decode(std::string_view bytes) {
    try {
        // A decoding failure at any depth ends here, so one bad earlier event loses the event
        // around it too; other exception types pass through.
        return fromJson(TelemetryJson::parse(bytes));
    } catch (const TelemetryJson::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace kestrune
