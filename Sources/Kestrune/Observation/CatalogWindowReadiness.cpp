/*
 * Judges a window title by its text alone, comparing code points by their case folding. A title
 * passes by the catalog file extension or by the product name after a separator; the search
 * reports where a match ends because the text after the product name decides the second case.
 */
#include "Kestrune/Observation/CatalogWindowReadiness.hpp"

#include "Platform/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

namespace kestrune {
namespace {

const std::array<icu::UnicodeString, 3>& separators() {
    static const std::array<icu::UnicodeString, 3> values = {
        icu::UnicodeString::fromUTF8(" - "),
        icu::UnicodeString::fromUTF8(" \u2013 "),
        icu::UnicodeString::fromUTF8(" \u2014 "),
    };
    return values;
}

const icu::UnicodeString& productSuffix() {
    static const icu::UnicodeString value = icu::UnicodeString::fromUTF8("Adobe Photoshop Lightroom Classic");
    return value;
}

// Whether `needle` matches `text` at `start` without regard to case; answers the end of the match.
bool matchesAt(const icu::UnicodeString& text, int32_t start, const icu::UnicodeString& needle, int32_t& end) {
    int32_t i = start;
    for (int32_t j = 0; j < needle.length();) {
        if (i >= text.length()) return false;
        UChar32 a = text.char32At(i);
        UChar32 b = needle.char32At(j);
        if (u_foldCase(a, U_FOLD_CASE_DEFAULT) != u_foldCase(b, U_FOLD_CASE_DEFAULT)) return false;
        i += U16_LENGTH(a);
        j += U16_LENGTH(b);
    }
    // Set only on a full match; otherwise `end` keeps its former value.
    end = i;
    return true;
}

// The first match of `needle` in `text` without regard to case: its start and end, or -1.
int32_t findIgnoringCase(const icu::UnicodeString& text, const icu::UnicodeString& needle, int32_t& end) {
    // Steps by whole code points, so that no match starts inside a surrogate pair.
    for (int32_t start = 0; start < text.length(); start += U16_LENGTH(text.char32At(start))) {
        if (matchesAt(text, start, needle, end)) return start;
    }
    return -1;
}

}  // namespace

bool CatalogWindowReadiness::isCatalogTitle(const std::optional<std::string>& title) {
    if (!title) return false;
    std::string trimmed = Unicode::trimmed(*title);
    if (trimmed.empty()) return false;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(trimmed);
    int32_t end = 0;
    if (findIgnoringCase(text, icu::UnicodeString::fromUTF8(".lrcat"), end) >= 0) return true;
    for (const auto& separator : separators()) {
        // The separator is part of the needle, so the product name alone, or after a mere space,
        // does not count.
        icu::UnicodeString needle = separator + productSuffix();
        int32_t start = findIgnoringCase(text, needle, end);
        if (start < 0) continue;
        std::string before;
        text.tempSubString(0, start).toUTF8String(before);
        // Blank text before the separator is no catalog name. Only the first match for each
        // separator is tried.
        if (Unicode::trimmed(before).empty()) continue;
        icu::UnicodeString rest = text.tempSubString(end);
        if (rest.isEmpty()) return true;
        // With "Trips - Adobe Photoshop Lightroom Classic - Library" the rest is " - Library" and
        // passes; a rest of " Help" does not. This separator need not be the same as the first.
        for (const auto& further : separators()) {
            if (rest.startsWith(further)) return true;
        }
    }
    return false;
}

}  // namespace kestrune
