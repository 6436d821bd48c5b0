#include "TelemetryCore/TelemetryObservation.hpp"

#include "Platform/Platform.hpp"
#include "Platform/TextServices.hpp"
#include "Platform/Unicode.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace kestrune {
namespace {

// An optional "+" or "-" and decimal digits only, within 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text == "-") return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<TelemetryObservation> TelemetryObservation::parse(std::string_view state, double now,
                                                                 const TextServices& text) {
    if (state.size() > kMaximumSize) return std::nullopt;
    std::array<std::string_view, 13> lines;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        auto end = state.find('\n', start);
        if (count == lines.size()) return std::nullopt;
        lines[count++] = state.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (count != 13) return std::nullopt;
    if (lines[0] != "v1" || lines[7] != "v3" || lines[9] != "dispatch-v1") return std::nullopt;

    auto time = Unicode::parseDecimal(lines[1]);
    if (!time || !std::isfinite(*time) || !(std::fabs(now - *time) < 5)) return std::nullopt;
    auto selected = parseInteger(lines[2]);
    auto recorded = parseInteger(lines[3]);
    if (!selected || *selected < 0 || !recorded || *recorded < 0) return std::nullopt;
    if (lines[5] != "busy" && lines[5] != "idle") return std::nullopt;

    TelemetryObservation observation;
    observation.selected = telemetryBucket(*selected);
    observation.recorded = telemetryBucket(*recorded);
    observation.busy = lines[5] == "busy";
    if (!lines[6].empty()) {
        auto unsupported = text.regularExpression("not supported|not yet supported|unsupported", true);
        bool isUnsupported = unsupported && unsupported->firstMatch(lines[6]).has_value();
        observation.error = isUnsupported ? TelemetryCode::syncUnsupported : TelemetryCode::syncError;
    }
    observation.rejected = Uuid::parse(lines[12]);
    return observation;
}

std::optional<TelemetryObservation> TelemetryObservation::parse(std::string_view state, double now) {
    return parse(state, now, Platform::current().text);
}

}  // namespace kestrune
