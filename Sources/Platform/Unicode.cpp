/*
 * Works on UTF-8 text at three levels: bytes, code points and user-perceived characters, with
 * strict number parsing alongside. Finding character boundaries tries the cheapest sufficient
 * method first: plain bytes for ASCII, code points where nothing combines, and ICU's break
 * iterator for the rest. Counting and prefixes build on those boundaries, while trimming and
 * newline splitting step through code points with the shared decoding helpers. Positions are byte
 * offsets throughout, and the splitting functions return views that last only as long as the
 * caller's text.
 */
#include "Platform/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace kestrune::Unicode {
namespace {

// Decodes the code point at `index`, moving past it; a malformed sequence gives a negative value.
UChar32 next(std::string_view text, std::size_t& index) {
    // The macro reads a byte before it checks for the end, so callers must pass an index below the
    // text's size.
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(index);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    index = static_cast<std::size_t>(i);
    return c;
}

// Steps back over the code point that finishes just before `end` and leaves `end` at its first
// byte. `end` must be above zero.
UChar32 previous(std::string_view text, std::size_t& end) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(end);
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    end = static_cast<std::size_t>(i);
    return c;
}

// Whether every code point of the text is a character of its own: nothing joins it to its
// neighbours (no marks, joiners, Hangul jamo, regional indicators, carriage returns), so that the
// characters are exactly the code points. Ill-formed text never is.
bool codePointsAreCharacters(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // A carriage return is refused because it forms one character with a line feed after it.
        if (c < 0 || c == 0x0D) return false;
        auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
        // These three classes never join each other. Emoji count as OTHER too, but the joiners and
        // modifiers that would merge them have other classes and send the text to the break
        // iterator.
        if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL && kind != U_GCB_LF) return false;
    }
    return true;
}

icu::BreakIterator* characterIterator() {
    // A break iterator holds its text and position, so each thread keeps its own, made on first
    // use. If creation fails, the null stays for that thread and callers must handle it.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        if (next(text, index) < 0) return false;
    }
    return true;
}

long decodeScalar(std::string_view text, std::size_t& index) { return next(text, index); }

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<std::size_t> characterBoundaries(std::string_view text) {
    std::vector<std::size_t> bounds;
    if (isAscii(text)) {
        bounds.reserve(text.size() + 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // CR LF is a single character, so the line feed opens no new one: "a\r\nb" gives 0, 1,
            // 3, 4.
            if (i > 0 && text[i] == '\n' && text[i - 1] == '\r') continue;
            bounds.push_back(i);
        }
        // The closing entry is the text's size, so even an empty text yields one entry, 0.
        bounds.push_back(text.size());
        return bounds;
    }
    if (codePointsAreCharacters(text)) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        int32_t length = static_cast<int32_t>(text.size());
        for (int32_t i = 0; i < length;) {
            bounds.push_back(static_cast<std::size_t>(i));
            U8_FWD_1(bytes, i, length);
        }
        bounds.push_back(text.size());
        return bounds;
    }
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* input = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) {
        iterator->setText(input, status);
        if (U_SUCCESS(status)) {
            for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next()) {
                bounds.push_back(static_cast<std::size_t>(at));
            }
        }
    }
    utext_close(input);
    // The list must start at 0 and finish at the size, since counting and prefixes rely on both
    // ends; this also catches an iterator that failed partway.
    if (bounds.empty() || bounds.front() != 0 || bounds.back() != text.size()) {
        // Should the iterator be unavailable, every byte counts as a character: nothing is lost.
        bounds.clear();
        for (std::size_t i = 0; i <= text.size(); ++i) bounds.push_back(i);
    }
    return bounds;
}

std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) {
        // Follows the same CR LF rule as `characterBoundaries` but needs no list.
        std::size_t count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] == '\n' && text[i - 1] == '\r') --count;
        }
        return count;
    }
    // The list holds one entry more than there are characters and is never empty, so the
    // subtraction cannot wrap.
    return characterBoundaries(text).size() - 1;
}

std::string characterPrefix(std::string_view text, std::size_t count) {
    auto bounds = characterBoundaries(text);
    // "abc" has bounds 0, 1, 2, 3: asking for 3 characters returns the whole text, asking for 2
    // cuts at byte 2.
    if (count + 1 >= bounds.size()) return std::string(text);
    return std::string(text.substr(0, bounds[count]));
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The lead byte carries the high bits and each following byte six more: U+00E9 becomes
        // 0xC3 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isWhitespace(char32_t c) {
    // The tab is named separately because Unicode classes it as a control, not a space separator.
    // No-break spaces do count.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string asciiLowercased(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

std::string withThreeDots(std::string text) {
    static const std::string ellipsis = "\u2026";
    // Each pass removes one ellipsis and the dots put in can't form another, so the loop ends.
    for (std::size_t at; (at = text.find(ellipsis)) != std::string::npos;) text.replace(at, ellipsis.size(), "...");
    return text;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t after = begin;
        UChar32 c = next(text, after);
        // A malformed sequence stops the trimming and stays in the result, here and at the other
        // end.
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        begin = after;
    }
    std::size_t end = text.size();
    // Stopping at `begin` keeps the two ends from crossing; a text of nothing but whitespace comes
    // out empty.
    while (end > begin) {
        std::size_t before = end;
        UChar32 c = previous(text, before);
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        end = before;
    }
    return std::string(text.substr(begin, end - begin));
}

// Gives one piece more than there are separators, keeping empty ones: "a,,b" yields "a", "" and
// "b", and an empty text yields one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::vector<std::string_view> splitAtNewlines(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t at = index;
        UChar32 c = next(text, index);
        if (c >= 0 && isNewline(static_cast<char32_t>(c))) {
            // Each newline code point closes a piece by itself, so "a\r\nb" yields "a", "" and
            // "b". Malformed bytes simply stay within their piece.
            pieces.push_back(text.substr(start, at - start));
            start = index;
        }
    }
    // What follows the last newline is always added, even when empty.
    pieces.push_back(text.substr(start));
    return pieces;
}

// The grammar is checked by hand first, because from_chars would also accept "inf" and "nan" and
// would stop quietly at trailing text.
std::optional<double> parseDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass while "." does not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    std::string_view body = text;
    // from_chars takes no leading "+", so it is dropped once the grammar has allowed it.
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size()) return std::nullopt;
    // Out of range (overflow or underflow) is no usable number either.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        // Only one sign was removed above, so a second one, as in "+-5", is refused here.
        if (c < '0' || c > '9') return std::nullopt;
    }
    // from_chars takes a leading "-" but not a "+".
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond 64 bits, such as 9223372036854775808, is reported as an error and gives none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        // A lead byte from 0xF0 up starts a four-byte sequence, a code point above U+FFFF that
        // takes a surrogate pair in UTF-16. "é" followed by U+1F600 is six bytes but three units.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace kestrune::Unicode
