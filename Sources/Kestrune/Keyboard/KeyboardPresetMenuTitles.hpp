#pragma once

#include <map>
#include <string>
#include <vector>

namespace kestrune {

// Lightroom menu titles that built-in keyboard presets name, in Lightroom's other interface
// languages exactly as Lightroom shows them (colons and menu mnemonics included).
struct KeyboardPresetMenuTitles {
    // English title, without a trailing colon, to its titles in the other languages.
    static const std::map<std::string, std::vector<std::string>>& localized();
};

}  // namespace kestrune
