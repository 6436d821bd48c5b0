#pragma once

#include "Kestrune/Shell/StandInService.hpp"

#include <array>
#include <functional>
#include <optional>

namespace kestrune {

// The first-start tour's controller, as the shell starts it.
// Stand-in until it is built: records its start.
class FirstStartTourController final : public StandInService<FirstStartTourController> {
public:
    // The widget panel's frame (bottom-left coordinates) while it is visible.
    std::function<std::optional<std::array<double, 4>>()> widgetFrame;
};

}  // namespace kestrune
