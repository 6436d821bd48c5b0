#pragma once

#include "Kestrune/Shell/StandInService.hpp"

namespace kestrune {

class UserDefaults;

// The consent window, as the shell asks it once per launch.
// Stand-in until the consent window is built: records the request.
class ConsentFlowController final : public StandInService<ConsentFlowController> {
public:
    void showIfNeeded(UserDefaults&) { ++requests; }
    int requests = 0;
};

}  // namespace kestrune
