/*
 * Labels a shortcut with a Latin key name when the recorded one contains Cyrillic, working on a
 * copy so that the shortcut itself stays unchanged.
 */
#include "Kestrune/Recorder/RecordedShortcutEnglishLabel.hpp"

#include "CorrectionCore/ScrubActivationKey.hpp"

#include <unicode/unistr.h>

namespace kestrune {
namespace {

bool holdsCyrillic(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    for (int32_t i = 0; i < unicode.length();) {
        UChar32 c = unicode.char32At(i);
        if (c >= 0x0400 && c <= 0x052F) return true;
        // Characters beyond U+FFFF take two UTF-16 units, so the step is not always one.
        i += U16_LENGTH(c);
    }
    return false;
}

}  // namespace

std::string englishLabel(const RecordedShortcut& shortcut) {
    if (holdsCyrillic(shortcut.keyName)) {
        // An unknown key code falls through to the label as recorded.
        if (auto key = ScrubActivationKey::make(shortcut.keyCode, std::nullopt)) {
            RecordedShortcut latin = shortcut;
            latin.keyName = key->label();
            return latin.label();
        }
    }
    return shortcut.label();
}

}  // namespace kestrune
