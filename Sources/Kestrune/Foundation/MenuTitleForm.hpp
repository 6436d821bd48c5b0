#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// The forms in which Lightroom's menu titles are compared. The id form makes titles that name the
// same menu item equal across Lightroom's changing undo titles and ellipsis spellings; the
// comparison form further folds it to the letters, marks and digits of any script, without case
// or diacritics. Any thread; the memo is thread-safe.
struct MenuTitleForm {
    // "…" as "...", every run of white space as one space, trimmed; an undo or redo title
    // (English, Russian, German) cut to its first word.
    static std::string id(std::string_view title);
    // The id form, folded (case and diacritics) and stripped to alphanumerics. Memoised.
    static std::string comparison(std::string_view title);
};

}  // namespace kestrune
