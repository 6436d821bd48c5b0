#pragma once

#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"

#include <string>

namespace kestrune {

// The recorder's texts: through `shortcutEnglish` when the shortcuts are shown in English only,
// otherwise as they are.
inline std::string recorderEnglish(const std::string& text, bool englishOnly) {
    return englishOnly ? shortcutEnglish(text) : text;
}

}  // namespace kestrune
