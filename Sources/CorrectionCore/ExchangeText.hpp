#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::ExchangeText {

// The texts of the correction exchange files: numbers always with a point and without grouping,
// whatever the process's locale.

// `value` with `decimals` digits after the point ("%.6f" of the POSIX locale).
std::string fixed(double value, int decimals);
// `fixed(value, decimals)` appended to `text`, with no text of its own made for it.
void appendFixed(std::string& text, double value, int decimals);
// The shortest plain decimal text (no exponent) that reads back as the same number.
std::string shortest(double value);
// The lines, each followed by "\n".
std::string lines(const std::vector<std::string>& lines);

// A decimal number (sign, digits, fraction, exponent; nothing else); none for anything else and
// for a number that is not finite.
std::optional<double> decimal(std::string_view text);
// A decimal signed 64-bit integer: an optional sign and digits, nothing else (Unicode::parseInteger).
std::optional<std::int64_t> integer(std::string_view text);
// Whether the text is a UUID: 8-4-4-4-12 hexadecimal digits of either case.
bool isUuid(std::string_view text);
// Whether the text is not empty and every character of it is numeric (the Unicode numeric
// property of its first scalar; "٣" and "²" count as well as "3"). False for text that is not UTF-8.
bool isNumericText(std::string_view text);

}  // namespace kestrune::ExchangeText
