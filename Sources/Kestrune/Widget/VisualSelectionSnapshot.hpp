#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The plug-in's short-lived report of how many photos are selected, for one photo:
// "Kestrune.tracked-visual-selection", exactly five lines (no break after the last): the tag
// "visual-selection-v1", the generation, the time written (Unix seconds), the selection count and
// the photo's identity.
struct VisualSelectionSnapshot {
    static constexpr double kMaximumAge = 0.6;

    std::int64_t selected = 0;  // greater than 0
    std::string owner;          // not empty

    bool operator==(const VisualSelectionSnapshot&) const = default;

    // The snapshot of `text` for the plug-in run `generation` (a UUID text, compared character
    // for character) at the Unix time `now`: written 0 to 0.6 s before now. None otherwise.
    static std::optional<VisualSelectionSnapshot> parse(std::string_view text, std::string_view generation, double now);
};

}  // namespace kestrune
