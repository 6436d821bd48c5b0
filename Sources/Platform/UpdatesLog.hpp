#pragma once

#include "Platform/Logger.hpp"

namespace kestrune {

// The log of the update framework: its feed, downloads and install cycle.
inline const Logger& updatesLog() {
    static const Logger logger("com.kestrune.app", "Updates");
    return logger;
}

}  // namespace kestrune
