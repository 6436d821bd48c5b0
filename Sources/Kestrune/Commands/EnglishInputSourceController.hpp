#pragma once

#include "Kestrune/Shell/StandInService.hpp"

namespace kestrune {

// Remembers and restores Lightroom's keyboard input source, as the shell starts it.
// Stand-in until it is built: records its start.
class EnglishInputSourceController final : public StandInService<EnglishInputSourceController> {};

}  // namespace kestrune
