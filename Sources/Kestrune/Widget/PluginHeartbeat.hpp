#pragma once

#include <string_view>
#include <vector>

namespace kestrune {

// How long the plug-in's state record has been silent (now minus its line 1; a missing or
// malformed time counts as 0, so its age is always too old) and how long a silence may last
// before the plug-in counts as not answering: the larger of 15 s and 0.05 s per selected photo
// (the larger of the state's line 2 and the visual selection's line 4).
struct PluginHeartbeat {
    static constexpr double kMinimumThreshold = 15.0;
    static constexpr double kPerSelectedPhoto = 0.05;

    double age = 0;
    double threshold = kMinimumThreshold;

    bool overdue() const { return age > threshold; }

    // `now` in Unix seconds.
    static PluginHeartbeat read(const std::vector<std::string_view>& stateLines, std::string_view visualSelection,
                                double now);
};

}  // namespace kestrune
