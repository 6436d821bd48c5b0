#pragma once

#include "Kestrune/Shell/StandInService.hpp"

namespace kestrune {

// Installs a newer carried plug-in once Lightroom has closed, as the shell starts it.
// Stand-in until it is built: records its start.
class PluginUpdateCoordinator final : public StandInService<PluginUpdateCoordinator> {};

}  // namespace kestrune
