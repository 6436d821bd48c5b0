/*
 * Turns Unix seconds into text, either through ICU in a locale and time zone or through strftime
 * in fixed UTC forms. A moment must first pass wholeUnixSecond, and one that does not gives an
 * empty string. The ICU path takes its formatter from a cache held per thread and falls back to
 * the ISO form when none can be made.
 */
#include "Platform/DateText.hpp"

#include "Platform/NumberRange.hpp"
#include "Platform/Platform.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

namespace kestrune::DateText {
namespace {

icu::DateFormat::EStyle icuStyle(Style style) {
    switch (style) {
    case Style::none: return icu::DateFormat::kNone;
    case Style::shortStyle: return icu::DateFormat::kShort;
    case Style::medium: return icu::DateFormat::kMedium;
    case Style::longStyle: return icu::DateFormat::kLong;
    case Style::full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

std::string utcText(double unixSeconds, const char* pattern) {
    // The range check comes before the cast, because converting a number too large for time_t
    // would be undefined.
    const auto second = wholeUnixSecond(unixSeconds);
    if (!second) return {};
    const auto whole = static_cast<std::time_t>(*second);
    std::tm parts{};
    if (!gmtime_r(&whole, &parts)) return {};
    char buffer[64];
    // strftime gives 0 when the text does not fit, which makes an empty string; the longest form
    // used here takes 25 characters.
    std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &parts);
    return std::string(buffer, length);
}

// Making a formatter costs far more than formatting with it, and the same few forms are asked for
// again and again (a status line that shows the time of its last check): each thread keeps the
// formatters it made, a few at most, since one formatter may not be used by two threads at once.
icu::DateFormat* formatterFor(Style date, Style time, const std::string& locale, const std::string& timeZone) {
    constexpr std::size_t kKept = 16;
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>, std::less<>> formatters;
    std::string key = std::to_string(static_cast<int>(date)) + " " + std::to_string(static_cast<int>(time)) + " " +
                      locale + "\n" + timeZone;
    if (auto found = formatters.find(key); found != formatters.end()) return found->second.get();
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), icu::Locale(locale.c_str())));
    if (!formatter) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    // ICU answers an unrecognised identifier with its unknown zone rather than null, so both are
    // tested.
    if (!zone || *zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::createTimeZone("UTC"));
    formatter->adoptTimeZone(zone.release());
    // The whole cache is emptied before a seventeenth formatter goes in, so a pointer from an
    // earlier call must not be kept across calls.
    if (formatters.size() >= kKept) formatters.clear();
    return formatters.emplace(std::move(key), std::move(formatter)).first->second.get();
}

}  // namespace

bool inRange(double unixSeconds) { return wholeUnixSecond(unixSeconds).has_value(); }

std::string format(double unixSeconds, Style date, Style time, const std::string& locale, const std::string& timeZone) {
    if (!inRange(unixSeconds)) return {};
    icu::DateFormat* formatter = formatterFor(date, time, locale, timeZone);
    if (!formatter) return iso8601(unixSeconds);
    icu::UnicodeString text;
    // UDate counts milliseconds, not seconds.
    formatter->format(static_cast<UDate>(unixSeconds * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatForUser(double unixSeconds, Style date, Style time) {
    const auto& settings = Platform::current().systemSettings;
    return format(unixSeconds, date, time, settings.localeIdentifier(), settings.timeZoneIdentifier());
}

std::string iso8601(double unixSeconds) { return utcText(unixSeconds, "%Y-%m-%dT%H:%M:%SZ"); }

// Rounds to whole milliseconds first and splits afterwards, so that a carry reaches the seconds:
// 1.9996 becomes 2000 and gives second 2 with .000. The floor keeps the fraction positive before
// 1970: -0.25 becomes -250, which gives second -1 with .750.
std::string iso8601Milliseconds(double unixSeconds) {
    if (!inRange(unixSeconds)) return {};
    double milliseconds = std::round(unixSeconds * 1000.0);
    double whole = std::floor(milliseconds / 1000.0);
    int fraction = static_cast<int>(milliseconds - whole * 1000.0);
    std::string text = utcText(whole, "%Y-%m-%dT%H:%M:%S");
    // Rounding up at the very end of the range can reach a second that utcText refuses.
    if (text.empty()) return text;
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03dZ", fraction);
    return text + digits;
}

std::string description(double unixSeconds) { return utcText(unixSeconds, "%Y-%m-%d %H:%M:%S +0000"); }

}  // namespace kestrune::DateText
