/*
 * Reduces a menu title in two steps. id() evens out dots and white space and cuts undo and redo
 * titles; comparison() starts from that result, removes marks, lowers the case and drops what is
 * not a letter, mark or number. Only comparison() uses the memo, keyed by the title as passed in.
 */
#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Kestrune/Foundation/TextMemo.hpp"
#include "Platform/IcuText.hpp"
#include "Platform/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 6> kUndoRedoPrefixes = {
    "Undo ", "Redo ", "Отменить ", "Повторить ", "Rückgängig ", "Wiederholen ",
};

// The comparison forms by title.
TextMemo<std::string>& cache() {
    static TextMemo<std::string> instance;
    return instance;
}

}  // namespace

std::string MenuTitleForm::id(std::string_view title) {
    const std::string dotted = Unicode::withThreeDots(std::string(title));
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(dotted.data(), static_cast<int32_t>(dotted.size())));

    icu::UnicodeString joined;
    bool pendingSpace = false;
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            // A space is only noted here and written before the next visible character, so leading
            // and trailing runs vanish: "  Fit   Screen " gives "Fit Screen".
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) joined.append(static_cast<UChar>(0x20));
        pendingSpace = false;
        joined.append(c);
    }
    std::string result;
    joined.toUTF8String(result);
    for (auto prefix : kUndoRedoPrefixes) {
        // The prefix's last byte is its space, left out of the result: "Undo Crop" gives "Undo",
        // equal to a bare "Undo", which matches no prefix and passes unchanged.
        if (result.compare(0, prefix.size(), prefix) == 0) return std::string(prefix.substr(0, prefix.size() - 1));
    }
    return result;
}

std::string MenuTitleForm::comparison(std::string_view title) {
    if (auto cached = cache().find(title)) return *cached;

    // Diacritic-insensitive: combining marks that decorate a base letter go.
    icu::UnicodeString decomposed = IcuText::withoutMarks(icu::UnicodeString::fromUTF8(MenuTitleForm::id(title)));

    icu::UnicodeString folded;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        UChar32 lower = u_tolower(c);
        // Spaces and punctuation go: "Red Eye..." gives "redeye", and a title of punctuation alone
        // gives an empty text.
        bool alphanumeric = (U_GET_GC_MASK(lower) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (alphanumeric) folded.append(lower);
    }
    std::string result;
    folded.toUTF8String(result);
    cache().store(title, result);
    return result;
}

}  // namespace kestrune
