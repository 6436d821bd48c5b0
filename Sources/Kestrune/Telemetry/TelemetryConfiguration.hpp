#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The error-report configuration resource "KestruneTelemetry.json" of the application bundle:
// {"schema": 1, "endpoint": "<the built-in endpoint>"}; other keys are ignored.
struct TelemetryConfiguration {
    std::int64_t schema = 0;
    std::string endpoint;

    // Both keys with their types; none otherwise.
    static std::optional<TelemetryConfiguration> decode(std::string_view bytes);
    // The endpoint the resource confirms: at most 1024 bytes, schema 1 and an endpoint equal to
    // `builtIn` character for character. None otherwise.
    static std::optional<std::string> confirmedEndpoint(std::string_view bytes, std::string_view builtIn);
};

// The body of an answer that accepts an event: {"id": "<the event's id>"}; other keys are ignored.
struct TelemetryAck {
    std::string id;

    static std::optional<TelemetryAck> decode(std::string_view body);
};

}  // namespace kestrune
