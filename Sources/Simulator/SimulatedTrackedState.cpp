#include "Simulator/SimulatedTrackedState.hpp"

namespace kestrune {

std::string SimulatedTrackedState::text(const std::string& time, int selected, const std::string& owner) const {
    return "v1\n" + time + "\n" + std::to_string(selected) + "\n" + std::to_string(recorded) + "\n" +
           (paused ? "paused" : "recording") + "\n" + (busy ? "busy" : "idle") + "\n" + error + "\nv3\n" + owner +
           "\ndispatch-v1\n" + takenRequest + "\n" + completedRequest + "\n" + rejectedRequest;
}

}  // namespace kestrune
