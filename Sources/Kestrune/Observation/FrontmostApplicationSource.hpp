#pragma once

#include "Platform/Workspace.hpp"

namespace kestrune {

// Where the observation services learn the frontmost application. Any thread.
struct FrontmostApplicationSource {
    static RunningApplicationPtr application();
};

}  // namespace kestrune
