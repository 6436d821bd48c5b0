#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// The two forms in which Lightroom menu titles are compared.
//
// The id form makes titles that name the same menu item equal across Lightroom's changing
// undo titles and ellipsis spellings; the comparison form further folds it to the letters,
// marks and digits of any script, without case or diacritics.
struct NativeKeyboardMenuMatching {
    // "…" as "...", every run of white space as one space, trimmed; an undo or redo title
    // (English, Russian, German) cut to its first word.
    static std::string idForm(std::string_view title);
    // The id form, folded (case and diacritics) and stripped to alphanumerics. Memoised; any thread.
    static std::string normalized(std::string_view title);
};

}  // namespace kestrune
