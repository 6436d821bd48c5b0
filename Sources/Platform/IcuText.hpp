#pragma once

#include <unicode/unistr.h>

namespace kestrune::IcuText {

// For code that works on ICU's own text. Any thread.

// The text decomposed (NFD) without the nonspacing marks that decorate its letters: "É" reads
// "E", "й" reads "и". Where decomposition fails, the text as it is without its marks.
icu::UnicodeString withoutMarks(const icu::UnicodeString& text);

}  // namespace kestrune::IcuText
