/*
 * Reads and writes property lists in their XML form. `read` hands the bytes to a Parser, which
 * checks that they are UTF-8 and then walks them by recursive descent, turning each element into a
 * value. `write` has a Writer append a value tree to one string between a fixed prolog and the
 * closing tag. Both stop at the first problem and leave a reason in `refusal`. The free functions
 * convert dates, numbers and base64, and `uidForm` serves both directions, so that they agree on
 * which dictionaries stand for a UID.
 */
#include "Platform/NumberRange.hpp"
#include "Platform/PlistCodec.hpp"
#include "Platform/Unicode.hpp"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrune::XmlPlist {
namespace {

constexpr std::string_view kUidKey = "CF$UID";
constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 2001-01-01T00:00:00Z in Unix seconds: 11323 days of 86400 seconds.
constexpr std::int64_t kReferenceUnixSecond = 978307200;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A code point XML 1.0 lets a document carry.
bool isXmlCharacter(long c) {
    // The surrogates 0xD800 to 0xDFFF and the values 0xFFFE and 0xFFFF are left out. A negative
    // result of decodeScalar falls in none of the ranges and is refused too.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // January and February count as the last months of the year before, which puts a leap day at
    // the very end of the shifted year.
    year -= month <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 first makes negative years round down
    // rather than towards zero: year -1 belongs to era -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m. For April, m
    // is 1 and 155 / 5 = 31, the length of March.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Shifts the zero from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and the day of
    // the era 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The corrections take the leap days out before dividing. The last day of an era, 146096,
    // gives (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Turns the month formula of `daysFromCivil` around: day 30 gives 152 / 153 = 0, still March,
    // and day 31 gives 157 / 153 = 1, April.
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February were counted with the year before, so they get the one year back.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

// The month must be 1 to 12, since it indexes the table.
unsigned daysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 2001.
std::optional<double> parseDate(std::string_view text) {
    text = trimmed(text);
    // The length is tested first, so the fixed positions used here and below lie within the text.
    // Fractions of a second and zone offsets do not fit this form and are refused.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t width) -> std::optional<unsigned> {
        unsigned value = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return value;
    };
    auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // The month is tested before the day because `daysInMonth` indexes a table with it; || stops
    // before that call when the month is out of range.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // For "2001-01-02T00:00:00Z" this is 11324 days, or 978393600 seconds, and the result is
    // 86400.
    const std::int64_t unix = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
    return static_cast<double>(unix - kReferenceUnixSecond);
}

std::optional<std::string> formatDate(double sinceReference) {
    // XML dates are written in the years 0 to 9999.
    if (!std::isfinite(sinceReference)) return std::nullopt;
    // Fractions are dropped downwards, also before 2001: -0.5 becomes -1, written as
    // 2000-12-31T23:59:59Z.
    const double whole = std::floor(sinceReference);
    // Compared while still a double, because converting a double outside the integer's range is
    // undefined.
    if (whole < static_cast<double>(kFirstWrittenUnixSecond - kReferenceUnixSecond) ||
        whole > static_cast<double>(kLastWrittenUnixSecond - kReferenceUnixSecond)) {
        return std::nullopt;
    }
    const std::int64_t unix = static_cast<std::int64_t>(whole) + kReferenceUnixSecond;
    // Rounds down for times before 1970, so that `seconds` stays within 0 to 86399. Unix second -1
    // gives day -1 and 86399 seconds, 23:59:59.
    std::int64_t days = unix >= 0 ? unix / 86400 : (unix - 86399) / 86400;
    std::int64_t seconds = unix - days * 86400;
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(year), month, day,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return std::string(buffer);
}

// An optionally signed decimal or "0x" hexadecimal integer of the 64-bit signed or unsigned range.
std::optional<PlistValue> parseInteger(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" stays decimal, where the scan stops at the "x" and the text is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    // Reading into an unsigned type accepts no further sign, so "+-5" and "--5" fail. The
    // comparison of `end` below refuses trailing characters, as in "12a".
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        // The magnitude 2^63 is still allowed, as it is that of the lowest signed 64-bit value.
        if (magnitude > (std::uint64_t{1} << 63)) return std::nullopt;
        // The subtraction wraps in unsigned arithmetic and the cast gives the negative number.
        // Negating a signed value instead would overflow for 2^63.
        return PlistValue(static_cast<std::int64_t>(0 - magnitude));
    }
    return PlistValue(PlistValue::UnsignedInteger{magnitude});
}

std::optional<double> parseReal(std::string_view text) {
    text = trimmed(text);
    // The words are matched before the number scan, which does not take those with a leading plus.
    for (auto [word, value] : {std::pair{"nan", std::numeric_limits<double>::quiet_NaN()},
                               std::pair{"-nan", -std::numeric_limits<double>::quiet_NaN()},
                               std::pair{"inf", std::numeric_limits<double>::infinity()},
                               std::pair{"+inf", std::numeric_limits<double>::infinity()},
                               std::pair{"infinity", std::numeric_limits<double>::infinity()},
                               std::pair{"+infinity", std::numeric_limits<double>::infinity()},
                               std::pair{"-inf", -std::numeric_limits<double>::infinity()},
                               std::pair{"-infinity", -std::numeric_limits<double>::infinity()}}) {
        if (Unicode::equalIgnoringAsciiCase(text, word)) return value;
    }
    // from_chars takes no leading plus, so one is dropped. "+-1" keeps its plus and is therefore
    // refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    double value = 0;
    // Hexadecimal is not part of this format: "0x10" stops after the zero and fails the `end`
    // test. A number beyond the range of a double gives an error and is refused too.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The words written for values that are not finite are among those `parseReal` reads. For the
// others, to_chars gives the shortest text that reads back as the same double.
std::string formatReal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 with white space anywhere and "=" padding only at the end.
std::optional<PlistValue::Data> decodeBase64(std::string_view text) {
    PlistValue::Data out;
    std::uint32_t bits = 0;
    int held = 0;
    int padding = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int digit = base64Digit(c);
        // A digit after the first "=" is refused, which keeps padding at the end.
        if (digit < 0 || padding > 0) return std::nullopt;
        ++digits;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        held += 6;
        // Each digit adds six bits, and a byte leaves as soon as eight are held. "TWE=" brings 18
        // bits: the two bytes of "Ma" and two spare bits that are dropped.
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> held) & 0xFF));
        }
    }
    // A single digit left over has six bits, too few for a byte. Padding may be missing
    // altogether, but where present it must fill the last group of four, as the one "=" after
    // three digits does.
    if (digits % 4 == 1 || padding > 2 || (padding > 0 && (digits + padding) % 4 != 0)) return std::nullopt;
    return out;
}

std::string encodeBase64(const PlistValue::Data& data) {
    std::string out;
    // Packs three bytes into 24 bits and writes them as four digits. Bytes missing at the end
    // count as zero bits, and their digits become "=": the single byte 0x4D gives "TQ==".
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t chunk = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) chunk |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) chunk |= data[i + 2];
        out.push_back(kBase64[(chunk >> 18) & 63]);
        out.push_back(kBase64[(chunk >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? kBase64[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < data.size() ? kBase64[chunk & 63] : '=');
    }
    return out;
}

// A dictionary that the XML form reads as a UID: the one key "CF$UID" with a non-negative integer.
std::optional<PlistValue::Uid> uidForm(const PlistValue::Dictionary& entries) {
    // The size is tested first, since the first entry of an empty dictionary must not be read.
    if (entries.size() != 1 || entries.begin()->first != kUidKey) return std::nullopt;
    const PlistValue& value = entries.begin()->second;
    // The number may be held as signed or as unsigned, so both forms are tried.
    if (auto i = value.integerValue(); i && *i >= 0) return PlistValue::Uid{static_cast<std::uint64_t>(*i)};
    if (auto u = value.unsignedIntegerValue()) return PlistValue::Uid{u->value};
    return std::nullopt;
}

// Its methods share one position and, on success, leave it just after what they read. On failure
// they return false or nothing, and the parse is over; there is no going back. The text is only
// viewed, so it must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<PlistValue> document() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        // Checks the whole text before parsing. Markup is ASCII, so the later scans can compare
        // single bytes without ever stopping inside a longer character.
        for (std::size_t i = pos_; i < text_.size();) {
            if (Unicode::decodeScalar(text_, i) < 0) return refuse("the document is not UTF-8");
        }
        // Only this call accepts a document type; one placed later is refused.
        if (!skipMisc(true)) return std::nullopt;
        std::string name;
        bool empty = false;
        if (!startTag(name, empty)) return refuse("no root element");
        std::optional<PlistValue> value;
        // The plist element is optional: a value element standing as the root is read as well.
        if (name == "plist") {
            if (empty) return refuse("an empty plist element");
            if (!skipMisc(false)) return std::nullopt;
            std::string inner;
            bool innerEmpty = false;
            if (!startTag(inner, innerEmpty)) return refuse("the plist element holds no value");
            value = element(inner, innerEmpty, 0);
            if (!value || !skipMisc(false) || !endTag("plist")) return refuse("the plist element holds more than one value");
        } else {
            value = element(name, empty, 0);
            if (!value) return std::nullopt;
        }
        // Comments, processing instructions and white space may follow the root, but nothing else.
        if (!skipMisc(false) || pos_ != text_.size()) return refuse("content after the root element");
        return value;
    }

    std::string refusal;

private:
    std::nullopt_t refuse(const std::string& why) {
        // The first reason is kept. It is set closest to the problem, while callers further out
        // add broader ones on the way back.
        if (refusal.empty()) refusal = "XML property list: " + why;
        return std::nullopt;
    }
    bool fail(const std::string& why) {
        refuse(why);
        return false;
    }

    // The position must not lie beyond the end of the text, or substr throws; at the end it gives
    // an empty view, which matches no prefix.
    bool startsWith(std::string_view prefix) const { return text_.substr(pos_, prefix.size()) == prefix; }

    // Moves past `terminator`; false when the text ends first.
    bool skipPast(std::string_view terminator) {
        auto found = text_.find(terminator, pos_);
        if (found == std::string_view::npos) return false;
        pos_ = found + terminator.size();
        return true;
    }

    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    }

    // White space, comments and processing instructions; in the prolog also the declaration
    // (which must not name another encoding than UTF-8) and a document type without internal subset.
    bool skipMisc(bool prolog) {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return fail("an unterminated comment");
            } else if (startsWith("<?")) {
                const std::size_t start = pos_;
                if (!skipPast("?>")) return fail("an unterminated processing instruction");
                std::string_view instruction = text_.substr(start, pos_ - start);
                // Only the XML declaration is examined. Other instructions, such as
                // "<?xml-stylesheet", are skipped whatever they hold.
                if (instruction.substr(0, 6) == "<?xml " || instruction.substr(0, 6) == "<?xml?") {
                    auto at = instruction.find("encoding");
                    if (at != std::string_view::npos) {
                        auto quote = instruction.find_first_of("\"'", at);
                        // A missing opening quote is passed on as a missing closing one, so that
                        // the one test below covers both. A declaration that names no encoding is
                        // accepted.
                        auto close = quote == std::string_view::npos ? quote : instruction.find(instruction[quote], quote + 1);
                        if (close == std::string_view::npos) return fail("a malformed declaration");
                        auto encoding = instruction.substr(quote + 1, close - quote - 1);
                        if (!Unicode::equalIgnoringAsciiCase(encoding, "UTF-8")) return fail("an encoding other than UTF-8");
                    }
                }
            } else if (prolog && startsWith("<!DOCTYPE")) {
                // Remembers the open quote, so that a ">" or "[" within a quoted identifier does
                // not end or refuse the document type.
                char quote = 0;
                for (pos_ += 9; pos_ < text_.size(); ++pos_) {
                    char c = text_[pos_];
                    if (quote) {
                        if (c == quote) quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '[') {
                        // Refusing an internal subset means that no entities can be declared, so
                        // `reference` needs to know just the predefined ones and the numbered
                        // characters.
                        return fail("a document type with declarations of its own");
                    } else if (c == '>') {
                        break;
                    }
                }
                if (pos_ >= text_.size()) return fail("an unterminated document type");
                ++pos_;
            } else {
                // Stops in front of the first thing it does not skip, leaving the caller to decide
                // whether that may stand here.
                return true;
            }
        }
    }

    bool name(std::string& out) {
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
            bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
            // Digits, "-" and "." may continue a name but not begin it. When the first character
            // does not fit, nothing is consumed and the result is false.
            if (!letter && !(other && pos_ > start)) break;
            ++pos_;
        }
        out.assign(text_.substr(start, pos_ - start));
        return pos_ > start;
    }

    // "<name attributes>" or "<name attributes/>"; attribute values are not used.
    bool startTag(std::string& tag, bool& empty) {
        // False without a reason and without moving when no start tag begins here; the callers
        // supply a reason that fits their place.
        if (!startsWith("<") || startsWith("</") || startsWith("<!") || startsWith("<?")) return false;
        ++pos_;
        if (!name(tag)) return fail("a malformed element name");
        for (;;) {
            const std::size_t before = pos_;
            skipSpace();
            if (startsWith("/>")) {
                pos_ += 2;
                empty = true;
                return true;
            }
            if (startsWith(">")) {
                ++pos_;
                empty = false;
                return true;
            }
            std::string attribute;
            // An unchanged position means that no white space came before the attribute, so <a
            // b="1"c="2"> is refused.
            if (pos_ == before || !name(attribute)) return fail("a malformed start tag");
            skipSpace();
            if (!startsWith("=")) return fail("an attribute without a value");
            ++pos_;
            skipSpace();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return fail("an unquoted attribute");
            // Looks for the same kind of quote that opened the value, so the other kind may stand
            // inside it.
            auto close = text_.find(text_[pos_], pos_ + 1);
            if (close == std::string_view::npos) return fail("an unterminated attribute");
            if (text_.substr(pos_, close - pos_).find('<') != std::string_view::npos) return fail("a '<' in an attribute");
            pos_ = close + 1;
        }
    }

    bool endTag(const std::string& tag) {
        if (!startsWith("</")) return fail("a missing end tag of " + tag);
        pos_ += 2;
        std::string found;
        // The name must be equal to the last byte, which keeps elements properly nested.
        if (!name(found) || found != tag) return fail("an end tag that does not match " + tag);
        skipSpace();
        if (!startsWith(">")) return fail("a malformed end tag");
        ++pos_;
        return true;
    }

    // Character data up to the element's end tag: text, references, CDATA sections and comments.
    std::optional<std::string> textContent(const std::string& tag, bool empty) {
        std::string out;
        // An element written as <string/> has no end tag to read. In the other case a successful
        // return has consumed the end tag.
        if (empty) return out;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    const std::size_t start = pos_ + 9;
                    if (!skipPast("]]>")) return refuse("an unterminated CDATA section");
                    // The position is already past "]]>", hence the 3. The section is added as it
                    // stands, with no references resolved in it.
                    if (!appendCharacters(out, text_.substr(start, pos_ - 3 - start))) return std::nullopt;
                    continue;
                }
                if (startsWith("<!--")) {
                    if (!skipPast("-->")) return refuse("an unterminated comment");
                    // The text goes on after a comment, so "a<!-- x -->b" reads as "ab".
                    continue;
                }
                // What else begins with "<" must be this element's end tag, so an element nested
                // in text is refused.
                if (!endTag(tag)) return std::nullopt;
                return out;
            }
            if (c == '&') {
                if (!reference(out)) return std::nullopt;
                continue;
            }
            const std::size_t start = pos_;
            while (pos_ < text_.size() && text_[pos_] != '<' && text_[pos_] != '&') ++pos_;
            if (!appendCharacters(out, text_.substr(start, pos_ - start))) return std::nullopt;
        }
        return refuse("an unterminated " + tag + " element");
    }

    bool appendCharacters(std::string& out, std::string_view raw) {
        // The whole run is checked before it is appended, so a refused run adds nothing to `out`.
        for (std::size_t i = 0; i < raw.size();) {
            long c = Unicode::decodeScalar(raw, i);
            if (!isXmlCharacter(c)) return fail("a character XML does not allow");
        }
        out += raw;
        return true;
    }

    bool reference(std::string& out) {
        auto close = text_.find(';', pos_);
        // At most 11 characters may stand between "&" and ";", room enough for "#x10FFFF". A stray
        // "&" is thus not matched with a semicolon far away.
        if (close == std::string_view::npos || close - pos_ > 12) return fail("a malformed reference");
        std::string_view entity = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "amp") out += '&';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            int base = 10;
            entity.remove_prefix(1);
            // The size test above guarantees a character after "#". After the "x" there may be
            // none, which the test of the scan's result refuses.
            if (entity[0] == 'x') {
                base = 16;
                entity.remove_prefix(1);
            }
            std::uint32_t code = 0;
            auto [end, error] = std::from_chars(entity.data(), entity.data() + entity.size(), code, base);
            // "&#x41;" gives 65, the letter A. "&#0;" is a well-formed number but no XML
            // character, and is refused.
            if (entity.empty() || error != std::errc() || end != entity.data() + entity.size() || !isXmlCharacter(code)) {
                return fail("a character reference XML does not allow");
            }
            Unicode::appendUtf8(out, code);
        } else {
            return fail("an unknown entity");
        }
        return true;
    }

    // Only white space and comments may stand between the children of a container.
    bool nextChild(const std::string& tag, std::string& child, bool& childEmpty, bool& ended) {
        // Reads either the start tag of the next child, with `ended` false, or the container's own
        // end tag, with `ended` true; the caller then has nothing left to consume.
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return fail("an unterminated comment");
                continue;
            }
            if (startsWith("</")) {
                ended = true;
                return endTag(tag);
            }
            ended = false;
            // This reason is used when something other than a tag stands here; for a malformed
            // tag, the one given by `startTag` stays.
            if (!startTag(child, childEmpty)) return fail("text or markup inside " + tag);
            return true;
        }
    }

    // Expects the start tag to be consumed already and reads up to and including the end tag.
    std::optional<PlistValue> element(const std::string& tag, bool empty, int depth) {
        // Arrays and dictionaries come back here for each child one level deeper, so this also
        // bounds the recursion on the stack.
        if (depth > PlistValue::kMaximumDepth) return refuse("nested too deeply");
        if (tag == "dict") return dictionary(empty, depth);
        if (tag == "array") {
            PlistValue::Array items;
            // Starting with `ended` set skips the loop for <array/>, which has no end tag.
            for (bool ended = empty; !ended;) {
                std::string child;
                bool childEmpty = false;
                if (!nextChild(tag, child, childEmpty, ended)) return std::nullopt;
                if (ended) break;
                auto item = element(child, childEmpty, depth + 1);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            return PlistValue(std::move(items));
        }
        if (tag == "true" || tag == "false") {
            auto text = textContent(tag, empty);
            if (!text) return std::nullopt;
            // White space and comments between the tags are tolerated, as in <true> </true>.
            if (!trimmed(*text).empty()) return refuse("text inside " + tag);
            return PlistValue(tag == "true");
        }
        if (tag != "string" && tag != "key" && tag != "data" && tag != "date" && tag != "integer" && tag != "real") {
            return refuse("an unknown element " + tag);
        }
        auto text = textContent(tag, empty);
        if (!text) return std::nullopt;
        // Reached for a key element that is the root value or stands in an array, where it reads
        // as a string. `dictionary` reads its own keys and does not pass them here.
        if (tag == "string" || tag == "key") return PlistValue(std::move(*text));
        if (tag == "data") {
            auto data = decodeBase64(*text);
            if (!data) return refuse("data that is not base64");
            return PlistValue(std::move(*data));
        }
        if (tag == "date") {
            auto seconds = parseDate(*text);
            if (!seconds) return refuse("a malformed date");
            return PlistValue(PlistValue::Date::sinceReferenceDate(*seconds));
        }
        if (tag == "integer") {
            auto integer = parseInteger(*text);
            if (!integer) return refuse("a malformed integer");
            return integer;
        }
        // The tests above leave "real" as the one tag that gets here.
        auto real = parseReal(*text);
        if (!real) return refuse("a malformed real");
        return PlistValue(*real);
    }

    // Reads key and value in pairs, with one `nextChild` call for each, so the end tag is accepted
    // only between pairs.
    std::optional<PlistValue> dictionary(bool empty, int depth) {
        PlistValue::Dictionary entries;
        for (bool ended = empty; !ended;) {
            std::string child;
            bool childEmpty = false;
            if (!nextChild("dict", child, childEmpty, ended)) return std::nullopt;
            if (ended) break;
            if (child != "key") return refuse("a dictionary value without a key");
            auto key = textContent(child, childEmpty);
            if (!key) return std::nullopt;
            bool valueEnded = false;
            if (!nextChild("dict", child, childEmpty, valueEnded)) return std::nullopt;
            if (valueEnded || child == "key") return refuse("a dictionary key without a value");
            auto value = element(child, childEmpty, depth + 1);
            if (!value) return std::nullopt;
            // emplace keeps the entry already there and reports it, so a repeated key is refused
            // rather than replaced.
            if (!entries.emplace(std::move(*key), std::move(*value)).second) {
                return refuse("a dictionary holds a key twice");
            }
        }
        // Decided once all entries are known: a dictionary whose sole entry is CF$UID with the
        // integer 5 becomes the UID 5.
        if (auto uid = uidForm(entries)) return PlistValue(*uid);
        return PlistValue(std::move(entries));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Appends a value tree to `out`, one tab of indentation for each level. When a value cannot be
// carried it returns false and leaves a partial text, which `write` drops.
class Writer {
public:
    bool value(const PlistValue& item, int depth) {
        // The root counts as depth 0, as in the parser, so nesting accepted here is also accepted
        // when read back.
        if (depth > PlistValue::kMaximumDepth) return fail("nested too deeply");
        const std::string indent(static_cast<std::size_t>(depth), '\t');
        out += indent;
        if (auto b = item.boolValue()) {
            out += *b ? "<true/>\n" : "<false/>\n";
        } else if (auto i = item.integerValue()) {
            out += "<integer>" + std::to_string(*i) + "</integer>\n";
        } else if (auto u = item.unsignedIntegerValue()) {
            out += "<integer>" + std::to_string(u->value) + "</integer>\n";
        } else if (auto r = item.realValue()) {
            out += "<real>" + formatReal(*r) + "</real>\n";
        } else if (auto date = item.dateValue()) {
            auto text = formatDate(date->secondsSinceReferenceDate());
            // formatDate also gives none for a date that is infinite or not a number.
            if (!text) return fail("a date outside the years 0 to 9999");
            out += "<date>" + *text + "</date>\n";
        } else if (auto data = item.dataValue()) {
            out += "<data>\n";
            const std::string encoded = encodeBase64(*data);
            // Lines of 68 digits carry 51 bytes each. The line breaks and tabs do no harm when
            // read, since `decodeBase64` skips white space.
            for (std::size_t at = 0; at < encoded.size(); at += 68) out += indent + encoded.substr(at, 68) + "\n";
            out += indent + "</data>\n";
        } else if (auto text = item.stringValue()) {
            out += "<string>";
            if (!escaped(*text)) return false;
            out += "</string>\n";
        } else if (auto uid = item.uidValue()) {
            // A UID has no element of its own; this dictionary is the form that `uidForm`
            // recognises.
            out += "<dict>\n" + indent + "\t<key>CF$UID</key>\n" + indent + "\t<integer>" + std::to_string(uid->value) +
                   "</integer>\n" + indent + "</dict>\n";
        } else if (auto array = item.arrayValue()) {
            if (array->empty()) {
                out += "<array/>\n";
                return true;
            }
            out += "<array>\n";
            for (const auto& element : *array) {
                if (!value(element, depth + 1)) return false;
            }
            out += indent + "</array>\n";
        } else if (auto entries = item.dictionaryValue()) {
            // Written out, such a dictionary would return as a value of another type, so it is
            // refused instead of being changed silently.
            if (uidForm(*entries)) return fail("a dictionary that reads back as a UID");
            if (entries->empty()) {
                out += "<dict/>\n";
                return true;
            }
            out += "<dict>\n";
            for (const auto& [key, element] : *entries) {
                out += indent + "\t<key>";
                if (!escaped(key)) return false;
                out += "</key>\n";
                if (!value(element, depth + 1)) return false;
            }
            out += indent + "</dict>\n";
        }
        return true;
    }

    std::string out;
    std::string refusal;

private:
    bool fail(const std::string& why) {
        refusal = "XML property list: " + why;
        return false;
    }

    bool escaped(const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t start = i;
            long c = Unicode::decodeScalar(text, i);
            if (c < 0) return fail("a text is not UTF-8");
            // Some valid UTF-8, such as most control characters, has no place in XML even as a
            // numbered reference, so the text is refused.
            if (!isXmlCharacter(c)) return fail("a text holds a character XML cannot carry");
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            // Escaping every ">" also keeps "]]>" out of the text, which XML forbids there.
            case '>': out += "&gt;"; break;
            // XML readers turn a raw carriage return into a line feed; written as a reference it
            // survives.
            case '\r': out += "&#13;"; break;
            // Copies all the bytes of the character just decoded, from `start` to where
            // decodeScalar left `i`.
            default: out.append(text, start, i - start);
            }
        }
        return true;
    }
};

}  // namespace

std::optional<PlistValue> read(std::string_view bytes, std::string& refusal) {
    Parser parser(bytes);
    auto value = parser.document();
    // `refusal` is written only on failure; after a success it keeps what the caller had in it.
    if (!value) refusal = parser.refusal.empty() ? "XML property list: malformed" : parser.refusal;
    return value;
}

std::optional<std::string> write(const PlistValue& value, std::string& refusal) {
    Writer writer;
    writer.out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!writer.value(value, 0)) {
        refusal = writer.refusal;
        return std::nullopt;
    }
    writer.out += "</plist>\n";
    // Moved explicitly, because returning a member would otherwise copy the whole text.
    return std::move(writer.out);
}

}  // namespace kestrune::XmlPlist
