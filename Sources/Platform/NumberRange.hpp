#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace kestrune {

// Conversions of numbers that come from outside (stored settings, files, other processes) to
// integers and to times. A cast of a value its target cannot hold is undefined, so every such
// conversion goes through these: a value that is not a number or lies outside the range gives
// none, which the caller treats as no value at all.

// The integer part of `value` (rounded toward zero) as T, when T holds it.
template <std::integral T>
std::optional<T> truncatedInteger(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // 2^digits is exact in a double and one past T's largest value; -2^digits is T's smallest.
    const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double first = std::numeric_limits<T>::is_signed ? -end : 0.0;
    if (whole < first || whole >= end) return std::nullopt;
    return static_cast<T>(whole);
}

// The integer `value` is, when it is a whole number T holds; none for a fraction.
template <std::integral T>
std::optional<T> exactInteger(double value) {
    auto whole = truncatedInteger<T>(value);
    if (!whole || static_cast<double>(*whole) != value) return std::nullopt;
    return whole;
}

// Moments are written in the years 0 to 9999; these are the first and last whole Unix seconds of
// that span.
inline constexpr std::int64_t kFirstWrittenUnixSecond = -62167219200;  // 0000-01-01 00:00:00 UTC
inline constexpr std::int64_t kLastWrittenUnixSecond = 253402300799;   // 9999-12-31 23:59:59 UTC

// The whole Unix second a moment falls in (rounded down), when it lies in the years 0 to 9999.
inline std::optional<std::int64_t> wholeUnixSecond(double unixSeconds) {
    if (!std::isfinite(unixSeconds)) return std::nullopt;
    const double whole = std::floor(unixSeconds);
    if (whole < static_cast<double>(kFirstWrittenUnixSecond) || whole > static_cast<double>(kLastWrittenUnixSecond)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

}  // namespace kestrune
