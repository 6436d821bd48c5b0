/*
 * Writes numbers and lines as exchange text and reads them back. Writing goes through
 * std::to_chars, which ignores the locale, and reading is handed to the Unicode and Uuid helpers.
 * The numeric-character test turns to ICU only when it meets a non-ASCII byte. A conversion that
 * fails shows as an empty or unchanged string, none or false.
 */
#include "CorrectionCore/ExchangeText.hpp"

#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace kestrune::ExchangeText {

std::string fixed(double value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

void appendFixed(std::string& text, double value, int decimals) {
    // Holds the longest case for up to 89 decimals: 309 integer digits, a sign, a point and the
    // decimals make 400. When a result does not fit, nothing is appended and fixed returns an
    // empty string.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error == std::errc()) text.append(buffer, end);
}

std::string shortest(double value) {
    char buffer[400];
    // Without a precision, to_chars picks the fewest digits that read back exactly, and the fixed
    // format rules out an exponent: 1e-7 becomes "0.0000001".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return std::string();
    return std::string(buffer, end);
}

std::string lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::optional<double> decimal(std::string_view text) { return Unicode::parseDecimal(text); }

std::optional<std::int64_t> integer(std::string_view text) { return Unicode::parseInteger(text); }

// The length test refuses any other spelling, whatever Uuid::parse would accept.
bool isUuid(std::string_view text) { return text.size() == 36 && Uuid::parse(text).has_value(); }

namespace {

bool numericScalar(UChar32 scalar) { return u_getIntPropertyValue(scalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

}  // namespace

bool isNumericText(std::string_view text) {
    if (text.empty()) return false;
    // The scan stops at the first non-ASCII byte, so ASCII after it is judged by the ICU pass: in
    // "1²x" the "x" is refused there.
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c < '0' || c > '9') return false;
    }
    if (ascii) return true;
    if (!Unicode::isValidUtf8(text)) return false;
    // One character is one grapheme cluster; its first scalar decides.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return false;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    characters->setText(unicode);
    // Boundaries are UTF-16 offsets; char32At joins a surrogate pair into one scalar. A digit
    // followed by a combining mark is one cluster and counts as numeric.
    for (int32_t start = characters->first(); start != icu::BreakIterator::DONE;) {
        int32_t end = characters->next();
        if (end == icu::BreakIterator::DONE) break;
        if (!numericScalar(unicode.char32At(start))) return false;
        start = end;
    }
    return true;
}

}  // namespace kestrune::ExchangeText
