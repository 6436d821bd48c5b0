#pragma once

#include "Platform/InputEvent.hpp"

#include <functional>
#include <string>

namespace kestrune {

// The widget's command service as the shell wires it.
//
// Minimal stand-in until the widget's commands exist: the published status and the hook
// through which observed input reaches the tracked-edits service.
class LightroomMenuService {
public:
    std::string status;
    bool isError = false;
    std::function<void(const InputEvent&)> observeSyncInput;
};

}  // namespace kestrune
