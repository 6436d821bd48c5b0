/*
 * Builds the command that clears the recorded edits of one photo, and only from a fresh, idle
 * state record that names the expected photo.
 */
#include "Kestrune/Widget/RecordedEditsClearRequest.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

std::optional<RecordedEditsClearRequest> RecordedEditsClearRequest::make(std::string_view state,
                                                                         std::string_view generation,
                                                                         std::string_view expectedOwner, double now) {
    auto lines = Unicode::splitAtLineFeeds(state);
    if (lines.size() < 9 || lines[0] != "v1" || lines[7] != "v3") return std::nullopt;
    auto time = Unicode::parseDecimal(lines[1]);
    if (!time || !std::isfinite(*time)) return std::nullopt;
    const double age = now - *time;
    // Negated so that a NaN age fails too; a record dated in the future is also refused.
    if (!(age >= 0 && age <= 4.0)) return std::nullopt;
    auto count = LightroomPlugin::integer(lines[3]);
    // With no recorded edits there is nothing to clear, so no request is made.
    if (!count || *count < 1) return std::nullopt;
    if (lines[5] != "idle" || !lines[6].empty()) return std::nullopt;
    // TAB and line breaks are refused because the owner is placed unescaped in a one-line command.
    if (lines[8] != expectedOwner || expectedOwner.empty() ||
        expectedOwner.find_first_of("\t\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    const bool plain = std::all_of(generation.begin(), generation.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
    // The empty text needs its own test, since all_of is true for it. Colons are excluded, so the
    // generation's end stays clear: "a1-b2" and "photo7" give "resetCurrent:a1-b2:photo7".
    if (generation.empty() || !plain) return std::nullopt;
    return RecordedEditsClearRequest{"resetCurrent:" + std::string(generation) + ":" + std::string(expectedOwner)};
}

}  // namespace kestrune
