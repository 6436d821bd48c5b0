#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The request to forget the recorded edits of one photo in one plug-in run, built from the
// plug-in's own state record so that it can only clear what the user saw:
// "resetCurrent:" + generation + ":" + owner.
struct RecordedEditsClearRequest {
    std::string command;

    bool operator==(const RecordedEditsClearRequest&) const = default;

    // None unless the state (lines numbered from 0) is a current record ("v1", "v3" in line 7,
    // at least 9 lines) written 0 to 4 s before `now` (Unix seconds), with at least one recorded
    // edit, an idle plug-in without error, and `expectedOwner` in line 8 (not empty, no TAB or
    // line break); the generation (used as read) must be ASCII letters, digits and "-" only.
    static std::optional<RecordedEditsClearRequest> make(std::string_view state, std::string_view generation,
                                                         std::string_view expectedOwner, double now);
};

}  // namespace kestrune
