#pragma once

#include "Kestrune/Shell/StandInService.hpp"

namespace kestrune {

// Error reports, as the shell starts them.
// Stand-in until it is built: records its start.
class TelemetryService final : public StandInService<TelemetryService> {};

}  // namespace kestrune
