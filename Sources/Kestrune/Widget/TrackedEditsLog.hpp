#pragma once

#include "Platform/Logger.hpp"

namespace kestrune {

// The log of tracked edits and their native sync.
inline const Logger& trackedEditsLog() {
    static const Logger logger("com.kestrune.app", "TrackedEdits");
    return logger;
}

}  // namespace kestrune
