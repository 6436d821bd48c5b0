#pragma once

#include "Kestrune/Observation/KeyboardHostContext.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class UserDefaults;

// Lines of the support information, and the diagnostics document of a problem report.
struct SupportDiagnostics {
    // The update framework's stored values, in exactly two lines: the skipped versions, then the
    // last check with the two automatic settings.
    static std::vector<std::string> updaterLines(const UserDefaults& defaults);
    // "Plug-in keyboard context (since launch): …" from one statistics snapshot.
    static std::string keyboardLine(const KeyboardContextAgeStats::Snapshot& stats);
    // The event's JSON object with "supportInfo" set to the lines of `supportInfo`, pretty-printed
    // with the keys of every object sorted; none when `eventJSON` is not a JSON object or cannot be
    // written back.
    static std::optional<std::string> report(std::string_view eventJSON, std::string_view supportInfo);
};

}  // namespace kestrune
