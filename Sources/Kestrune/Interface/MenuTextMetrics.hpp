#pragma once

#include "Platform/Geometry.hpp"

#include <string>

namespace kestrune {

// The size of a text in the standard menu font (the bold system font, or the system font with
// fixed-width digits), as a menu item's view lays out its labels.
Size menuTextSize(const std::string& text, bool bold, bool monospacedDigits);

}  // namespace kestrune
