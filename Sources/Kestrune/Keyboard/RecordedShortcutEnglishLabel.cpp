/*
 * Rewrites shortcut labels for display: a Cyrillic key name gives way to a Latin one, and leading
 * modifier glyphs are set apart by thin spaces.
 */
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"

#include "CorrectionCore/ScrubActivationKey.hpp"

#include <unicode/unistr.h>

#include <vector>

namespace kestrune {
namespace {

bool holdsCyrillic(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    for (int32_t i = 0; i < unicode.length();) {
        UChar32 c = unicode.char32At(i);
        // These bounds span the Cyrillic block and its supplement; one such code point settles the
        // answer.
        if (c >= 0x0400 && c <= 0x052F) return true;
        i += U16_LENGTH(c);
    }
    return false;
}

}  // namespace

std::string englishLabel(const RecordedShortcut& shortcut) {
    if (holdsCyrillic(shortcut.keyName)) {
        // A key code the table lacks falls through to the unchanged label below.
        if (auto key = ScrubActivationKey::make(shortcut.keyCode, std::nullopt)) {
            RecordedShortcut latin = shortcut;
            latin.keyName = key->label();
            return latin.label();
        }
    }
    return shortcut.label();
}

std::string compactShortcutTitle(const std::string& label) {
    static const std::string glyphs[] = {"\u2303", "\u2325", "\u21e7", "\u2318"};
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (bool found = true; found;) {
        found = false;
        for (const auto& glyph : glyphs) {
            // `at` counts bytes and each glyph takes three in UTF-8, so "⌃⌘K" ends the loop with
            // `at` at 6 and "K" as the rest.
            if (label.compare(at, glyph.size(), glyph) == 0) {
                parts.push_back(glyph);
                at += glyph.size();
                found = true;
                break;
            }
        }
    }
    if (parts.empty()) return label;
    std::string compact;
    for (const auto& part : parts) compact += part + "\u2009";
    return compact + label.substr(at);
}

}  // namespace kestrune
