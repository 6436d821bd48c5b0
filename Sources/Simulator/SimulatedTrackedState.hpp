#pragma once

#include <string>

namespace kestrune {

// What the simulated plug-in reports in its tracked-state record, "Kestrune.tracked-state":
// thirteen lines joined by "\n" with no line break after the last,
//   1 "v1"                 8 "v3"
//   2 the time written     9 the owner (identity of the first selected photo)
//   3 selected photos     10 "dispatch-v1"
//   4 recorded edits      11 the copy request taken up (a UUID or empty)
//   5 "recording"/"paused" 12 the last copy request completed (a UUID or empty)
//   6 "busy"/"idle"       13 the last copy request rejected (a UUID or empty)
//   7 the error text (empty when there is none)
struct SimulatedTrackedState {
    int recorded = 0;
    bool paused = false;
    bool busy = false;
    std::string error;
    std::string takenRequest;
    std::string completedRequest;
    std::string rejectedRequest;
    bool extended = true;  // lines 8 to 13 follow (an older plug-in writes the first seven only)
    bool dispatch = true;  // line 10 reads "dispatch-v1" (empty: copy requests are not understood)

    std::string text(const std::string& time, int selected, const std::string& owner) const;
};

}  // namespace kestrune
