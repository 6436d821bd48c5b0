#pragma once

#include <string_view>

namespace kestrune {

// Whether the whole text is a plain dotted version: "^[0-9]{1,3}(\.[0-9]{1,4}){1,3}$" (one to three
// digits, then one to three groups of a dot and one to four digits). Versions that leave the
// process (error reports, analytics) must have this form.
bool matchesVersionPattern(std::string_view text);

}  // namespace kestrune
