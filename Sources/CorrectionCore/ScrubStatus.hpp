#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// One status record of the plug-in's correction module ("v4", 13 lines, the 13th empty), as the
// plug-in writes it into "status-a" and "status-b" of a correction mode folder.
// Stand-in: only parsing a record's text is here, as the error reports need it; the correction
// engine brings the folder reader, the file cache and the record's tests.
struct ScrubStatus {
    double timestamp = 0;
    std::string generation;
    std::string phase;  // "ready", "active", "paused", "blocked" or "error"
    std::string session;
    std::string owner;
    std::optional<double> exposure;
    std::string message;
    std::int64_t acknowledgedSequence = 0;
    std::string catalogScope;
    std::string inputMode;
    std::string scopeKind;

    bool operator==(const ScrubStatus&) const = default;

    // The record in `text`, or none when any rule of the format is broken or its time stamp lies
    // more than 0.1 s after or 0.45 s before `now` (Unix seconds).
    static std::optional<ScrubStatus> parse(std::string_view text, double now);
};

}  // namespace kestrune
