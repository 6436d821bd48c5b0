/*
 * Tells which kind of owner a replacement names and picks a conflict's English title.
 */
#include "Kestrune/Keyboard/ShortcutConflict.hpp"

#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"

namespace kestrune {

const std::string* ShortcutConflict::Replacement::commandID() const {
    // The pointer leads into this object, so it must not outlive it or a change of `owner`.
    if (auto command = std::get_if<Command>(&owner)) return &command->id;
    return nullptr;
}

const Uuid* ShortcutConflict::Replacement::remapID() const {
    if (auto remap = std::get_if<Remap>(&owner)) return &remap->id;
    return nullptr;
}

std::string ShortcutConflict::english() const { return englishTitle ? *englishTitle : shortcutEnglish(title); }

}  // namespace kestrune
