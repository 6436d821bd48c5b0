#pragma once

#include "Platform/Platform.hpp"

namespace kestrune {

// The current platform's monotonic uptime, in seconds.
inline double uptime() { return Platform::current().clock.uptime(); }

}  // namespace kestrune
