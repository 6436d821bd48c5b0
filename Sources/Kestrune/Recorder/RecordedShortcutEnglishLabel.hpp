#pragma once

#include "Kestrune/Shell/RecordedShortcut.hpp"

#include <string>

namespace kestrune {

// The shortcut's label, with a key name written in Cyrillic letters replaced by the Latin label of
// the same key where the activation-key table knows the key code.
std::string englishLabel(const RecordedShortcut& shortcut);

}  // namespace kestrune
