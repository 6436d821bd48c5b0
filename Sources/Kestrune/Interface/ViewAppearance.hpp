#pragma once

#include "Platform/Platform.hpp"

namespace kestrune {

// Whether views draw in the dark appearance: the session's choice, light while no platform is
// installed.
inline bool showsDarkAppearance() { return Platform::isInstalled() && Platform::current().systemSettings.darkAppearance(); }

}  // namespace kestrune
