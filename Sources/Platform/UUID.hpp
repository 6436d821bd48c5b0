#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Universally unique identifiers in their standard text form: 36 characters, hexadecimal
// digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
struct UUID {
    // A new random (version 4) identifier, upper-case.
    static std::string makeString();
    // Whether the text is an identifier in the standard form (either letter case).
    static bool isValid(std::string_view text);
};

}  // namespace kestrune
