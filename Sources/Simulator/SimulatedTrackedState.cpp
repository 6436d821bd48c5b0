/*
 * Joins the plug-in's state with the caller's time, selection and owner into one newline-separated
 * record.
 */
#include "Simulator/SimulatedTrackedState.hpp"

namespace kestrune {

std::string SimulatedTrackedState::text(const std::string& time, int selected, const std::string& owner) const {
    std::string text = "v1\n" + time + "\n" + std::to_string(selected) + "\n" + std::to_string(recorded) + "\n" +
                       (paused ? "paused" : "recording") + "\n" + (busy ? "busy" : "idle") + "\n" + error;
    if (!extended) return text;
    return text + "\nv3\n" + owner + "\n" + (dispatch ? "dispatch-v1" : "") + "\n" + takenRequest + "\n" +
           completedRequest + "\n" + rejectedRequest;
}

}  // namespace kestrune
