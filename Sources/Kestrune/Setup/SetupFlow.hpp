#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <map>
#include <optional>
#include <vector>

namespace kestrune {

// The three steps of setup, in display order.
enum class SetupStep { plugin = 0, accessibility = 1, lightroom = 2 };

// The step of an integer, none for any other.
std::optional<SetupStep> setupStep(int rawValue);

// The steps of setup and how far each has come, from the latest connection check and guidance.
struct SetupFlow {
    enum class State { done, current, upcoming };

    std::map<SetupStep, State> states;  // one entry for each step
    std::optional<SetupStep> current;   // the first step not done; none when setup is complete

    bool operator==(const SetupFlow&) const = default;

    // Every step, in order.
    static const std::vector<SetupStep>& order();
    // Pure. Each step is judged on its own: a later step may be done while an earlier one is open.
    static SetupFlow make(const std::optional<ConnectionSnapshot>& snapshot, const FirstRunGuidance& guidance);
    // The 1-based position of a step in the order.
    static int position(SetupStep step);
    // The state of a step; upcoming when the flow has none for it.
    State state(SetupStep step) const;
};

}  // namespace kestrune
