#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::Unicode {

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// White space as the platform's "whitespaces" set has it (tab and the space separators).
bool isWhitespace(char32_t c);
// Line breaks: U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isNewline(char32_t c);
inline bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }

// The text without white space and line breaks at either end (UTF-8 in, UTF-8 out).
std::string trimmed(std::string_view text);

// The text split at every line break of `isNewline`; empty pieces are kept.
std::vector<std::string_view> splitAtNewlines(std::string_view text);

// A number written in decimal: an optional sign, digits with an optional fraction, an optional
// exponent; nothing else, not even white space. Answers none for any other text and for a
// number too large to be finite.
std::optional<double> parseDecimal(std::string_view text);

// The value of an ASCII hexadecimal digit (either case), or -1 for any other byte.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kestrune::Unicode
