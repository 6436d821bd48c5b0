#pragma once

#include "Kestrune/Shell/StandInService.hpp"

namespace kestrune {

// The application's self-update, as the shell starts it.
// Stand-in until it is built: records its start.
class KestruneUpdater final : public StandInService<KestruneUpdater> {};

}  // namespace kestrune
