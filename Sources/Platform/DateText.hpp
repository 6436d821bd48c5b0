#pragma once

#include <string>

namespace kestrune {

// Dates as text: in the user's locale and time zone for people, and in fixed forms for files.
namespace DateText {

enum class Style { none, shortStyle, medium, longStyle, full };

// Whether a moment can be written as a date: a number within the years 0 to 9999. Every form
// below gives an empty text for one that cannot; a moment read from outside that is not in range
// counts as no date.
bool inRange(double unixSeconds);

// `unixSeconds` in the given locale (an ICU/Foundation identifier such as "en_US") and time zone
// (an IANA identifier), with the date and the time each in a style of the locale, or left out
// with `none`. An unknown time zone counts as UTC.
std::string format(double unixSeconds, Style date, Style time, const std::string& locale,
                   const std::string& timeZone);

// The same in the session's locale and time zone (Platform::systemSettings).
std::string formatForUser(double unixSeconds, Style date, Style time);

// ISO 8601 in UTC, whole seconds: "2024-05-01T10:20:30Z".
std::string iso8601(double unixSeconds);
// ISO 8601 in UTC with milliseconds (the nearest): "2024-05-01T10:20:30.123Z".
std::string iso8601Milliseconds(double unixSeconds);

// The platform's default description of a date, in UTC: "2024-05-01 10:20:30 +0000".
std::string description(double unixSeconds);

}  // namespace DateText
}  // namespace kestrune
