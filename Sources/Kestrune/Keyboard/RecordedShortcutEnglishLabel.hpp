#pragma once

#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include <string>

namespace kestrune {

// The shortcut's label, with a key name written in Cyrillic letters replaced by the Latin label of
// the same key where the activation-key table knows the key code.
std::string englishLabel(const RecordedShortcut& shortcut);

// The keycap form of a label: each of its leading modifier glyphs (⌃ ⌥ ⇧ ⌘, in any order) and then
// the rest, joined by thin spaces (U+2009); a label without leading glyphs as it is.
std::string compactShortcutTitle(const std::string& label);

}  // namespace kestrune
