#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <optional>
#include <vector>

namespace kestrune {

// The steps of setup and how far each has come.
//
// Stand-in until setup is built: a step is done when the snapshot shows it done (the plug-in
// installed in the required version, Accessibility granted, the plug-in answering in Lightroom);
// the first step not done is current, the others upcoming. Setup decides the real rule.
struct SetupFlow {
    enum class Step { plugin, accessibility, lightroom };
    enum class State { done, current, upcoming, skipped };

    std::vector<std::pair<Step, State>> steps;  // in step order
    std::optional<Step> current;                // none when every step is done

    // The fixed order of the steps.
    static const std::vector<Step>& order();
    static SetupFlow make(const std::optional<ConnectionSnapshot>& snapshot, const FirstRunGuidance& guidance);
    // The 1-based position of a step in the order.
    static int position(Step step);
};

}  // namespace kestrune
