/*
 * Strips nonspacing marks by decomposing the text and copying the code points that are not such
 * marks.
 */
#include "Platform/IcuText.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace kestrune::IcuText {

icu::UnicodeString withoutMarks(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
    if (U_FAILURE(status)) decomposed = text;
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        // Advances by one or two UTF-16 units, so a character outside the basic plane is not
        // split.
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    }
    return kept;
}

}  // namespace kestrune::IcuText
