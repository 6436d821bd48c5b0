#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::Unicode {

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);
// The code point of well-formed UTF-8 at `index` (which must be inside the text), moving past
// it; a negative value for a malformed sequence.
long decodeScalar(std::string_view text, std::size_t& index);
// Appends the UTF-8 of a code point up to U+10FFFF.
void appendUtf8(std::string& out, char32_t c);

// White space as the platform's "whitespaces" set has it (tab and the space separators).
bool isWhitespace(char32_t c);
// Line breaks: U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isNewline(char32_t c);
inline bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }

// Whether every byte of the text is ASCII (below 0x80).
bool isAscii(std::string_view text);

// User-perceived characters (extended grapheme clusters) of UTF-8 text: "e" with a combining
// accent, an emoji joined by zero-width joiners, a flag and "\r\n" are one character each. A
// sequence that does not decode reads as U+FFFD and so, alone, is a character of its own; its bytes
// stay as they are in every result. No platform is needed; any thread.
// The byte offset where each character begins, followed by the text's size.
std::vector<std::size_t> characterBoundaries(std::string_view text);
std::size_t characterCount(std::string_view text);
// The text's first `count` characters (all of it when it holds fewer), bytes unchanged.
std::string characterPrefix(std::string_view text, std::size_t count);

// The length of UTF-8 text in UTF-16 units (a character past U+FFFF counts two).
std::size_t utf16Length(std::string_view text);

// The byte with "A" to "Z" in lower case; every other byte as it is.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The text with the ASCII letters "A" to "Z" in lower case; every other byte stays as it is.
std::string asciiLowercased(std::string text);
// Whether the two texts are the same byte for byte once "A" to "Z" are in lower case.
constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// The text with every "…" (U+2026) written as "...".
std::string withThreeDots(std::string text);

// The text without white space and line breaks at either end (UTF-8 in, UTF-8 out).
std::string trimmed(std::string_view text);

// The text's pieces between every `separator` byte, in order: empty pieces are kept (a separator
// at either end makes an empty piece there) and nothing is trimmed. Never empty: a text without
// the separator is one piece.
std::vector<std::string_view> split(std::string_view text, char separator);
// The lines of a record: the text split at every line feed only (carriage returns and blanks stay
// in the lines), as `split` gives them, so a final line feed makes one more, empty line.
inline std::vector<std::string_view> splitAtLineFeeds(std::string_view text) { return split(text, '\n'); }
// The text split at every line break of `isNewline` ("\r\n" is two, with an empty piece between
// them); empty pieces are kept.
std::vector<std::string_view> splitAtNewlines(std::string_view text);

// A number written in decimal: an optional sign, digits with an optional fraction, an optional
// exponent; nothing else, not even white space. Answers none for any other text and for a
// number too large to be finite.
std::optional<double> parseDecimal(std::string_view text);

// A whole number written in decimal: an optional "+" or "-", then ASCII digits only, within the
// signed 64-bit range; nothing else, not even white space.
std::optional<std::int64_t> parseInteger(std::string_view text);

// The lines of a record, split at every line feed only (carriage returns and blanks stay in the
// lines), when there are exactly N of them; a line feed after the last line makes one more, empty
// line. None for any other number of lines.
template <std::size_t N>
std::optional<std::array<std::string_view, N>> exactLines(std::string_view text) {
    std::array<std::string_view, N> lines;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        if (count == N) return std::nullopt;
        auto end = text.find('\n', start);
        lines[count++] = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (count != N) return std::nullopt;
    return lines;
}

// The value of an ASCII hexadecimal digit (either case), or -1 for any other byte.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kestrune::Unicode
