#pragma once

#include "Kestrune/Keyboard/KeyboardCommand.hpp"

#include <vector>

namespace kestrune {

// Lightroom Classic's documented macOS keyboard commands that the user can give keys of their own:
// 388 rows with fixed "adobe." ids, English titles, their section as category, Lightroom's own
// key on the US layout, the modules and the tool in which they act.
struct AdobeKeyboardCatalog {
    // Built once on first use (any thread), then shared read-only.
    static const std::vector<KeyboardCommand>& commands();
};

}  // namespace kestrune
