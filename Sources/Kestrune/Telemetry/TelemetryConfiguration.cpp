/*
 * Reads two small JSON texts, the bundled configuration and the server's answer, into plain
 * structs. A DecodeError, from parsing or from a required key, becomes an empty optional, so
 * callers test a value and catch nothing.
 */
#include "Kestrune/Telemetry/TelemetryConfiguration.hpp"

#include "TelemetryCore/TelemetryJson.hpp"

namespace kestrune {

std::optional<TelemetryConfiguration> TelemetryConfiguration::decode(std::string_view bytes) {
    try {
        auto json = TelemetryJson::parse(bytes);
        TelemetryConfiguration configuration;
        configuration.schema = TelemetryJson::integer(TelemetryJson::required(json, "schema"));
        configuration.endpoint = TelemetryJson::string(TelemetryJson::required(json, "endpoint"));
        return configuration;
    } catch (const TelemetryJson::DecodeError&) {
        return std::nullopt;
    }
}

std::optional<std::string> TelemetryConfiguration::confirmedEndpoint(std::string_view bytes, std::string_view builtIn) {
    // Tested before decoding, so an oversized resource is never parsed; exactly 1024 bytes still
    // pass.
    if (bytes.size() > 1024) return std::nullopt;
    auto configuration = decode(bytes);
    if (!configuration || configuration->schema != 1 || configuration->endpoint != builtIn) return std::nullopt;
    return configuration->endpoint;
}

std::optional<TelemetryAck> TelemetryAck::decode(std::string_view body) {
    try {
        // The id stays plain text here; delivery() parses it as a Uuid and compares it with the
        // event sent.
        auto json = TelemetryJson::parse(body);
        return TelemetryAck{TelemetryJson::string(TelemetryJson::required(json, "id"))};
    } catch (const TelemetryJson::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace kestrune
