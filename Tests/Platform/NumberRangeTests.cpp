/*
 * Checks conversions from double to whole numbers that answer with nothing when the result does
 * not fit. One truncates towards zero, one accepts only values without a fraction, and one takes
 * the floor of a Unix time within a fixed span of years. The tables concentrate on the edges,
 * because converting an out-of-range double to an integer is undefined in C++ and the range has to
 * be tested first.
 */
#include "Platform/NumberRange.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kestrune {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A power of two, so it is exact as a double, unlike the largest 64-bit integer just below it.
constexpr double kTwoTo63 = 9223372036854775808.0;

TEST(NumberRangeTest, AnIntegerPartTheTargetCannotHoldIsNone) {
    struct Case {
        double value;
        std::optional<std::int64_t> wide;
        std::optional<std::int32_t> narrow;
        std::optional<std::uint16_t> code;
    };
    // The range applies to the truncated value, not to the input: 2147483647.9 still fits 32 bits,
    // and -0.5 becomes 0, which even the unsigned type holds. Doubles just below 2^63 are 1024
    // apart, and just beyond -2^63 they are 2048 apart, which gives the neighbouring rows.
    const Case cases[] = {
        {3, 3, 3, 3},
        {3.9, 3, 3, 3},
        {-3.9, -3, -3, std::nullopt},
        {-0.5, 0, 0, 0},
        {65535.5, 65535, 65535, 65535},
        {65536, 65536, 65536, std::nullopt},
        {2147483647.9, 2147483647, 2147483647, std::nullopt},
        {2147483648.0, 2147483648, std::nullopt, std::nullopt},
        {-2147483648.9, -2147483648, std::numeric_limits<std::int32_t>::min(), std::nullopt},
        {-2147483649.0, -2147483649, std::nullopt, std::nullopt},
        {9223372036854774784.0, 9223372036854774784, std::nullopt, std::nullopt},  // the largest double below 2^63
        {kTwoTo63, std::nullopt, std::nullopt, std::nullopt},
        {-kTwoTo63, std::numeric_limits<std::int64_t>::min(), std::nullopt, std::nullopt},
        {-9223372036854777856.0, std::nullopt, std::nullopt, std::nullopt},  // the next double below -2^63
        {1e19, std::nullopt, std::nullopt, std::nullopt},
        {-1e19, std::nullopt, std::nullopt, std::nullopt},
        {1e300, std::nullopt, std::nullopt, std::nullopt},
        {kInfinity, std::nullopt, std::nullopt, std::nullopt},
        {-kInfinity, std::nullopt, std::nullopt, std::nullopt},
        {kNaN, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncatedInteger<std::int64_t>(c.value), c.wide) << c.value;
        EXPECT_EQ(truncatedInteger<std::int32_t>(c.value), c.narrow) << c.value;
        EXPECT_EQ(truncatedInteger<std::uint16_t>(c.value), c.code) << c.value;
    }
    // The largest double below 2^64, namely 2^64 - 2048.
    EXPECT_EQ(truncatedInteger<std::uint64_t>(1.8446744073709550e19), std::uint64_t{18446744073709549568u});
    EXPECT_EQ(truncatedInteger<std::uint64_t>(18446744073709551616.0), std::nullopt);  // 2^64
}

TEST(NumberRangeTest, AnExactIntegerHasNoFraction) {
    EXPECT_EQ(exactInteger<std::int64_t>(42.0), 42);
    EXPECT_EQ(exactInteger<std::int64_t>(-0.0), 0);
    EXPECT_EQ(exactInteger<std::int64_t>(42.5), std::nullopt);
    EXPECT_EQ(exactInteger<std::int64_t>(kTwoTo63), std::nullopt);
    EXPECT_EQ(exactInteger<std::int64_t>(kNaN), std::nullopt);
    // 2^32 has no fraction but does not fit 32 bits, so both conditions are needed.
    EXPECT_EQ(exactInteger<std::int32_t>(4294967296.0), std::nullopt);
}

TEST(NumberRangeTest, MomentsOutsideTheYearsZeroTo9999AreNone) {
    struct Case {
        double unixSeconds;
        std::optional<std::int64_t> second;
    };
    // Rounds down, not towards zero: -0.5 lies in second -1. Half a second before the first
    // allowed moment therefore falls outside, while 0.9 after the last second still belongs to it.
    const Case cases[] = {
        {1714558830.75, 1714558830},
        {-0.5, -1},
        {-62167219200.0, kFirstWrittenUnixSecond},
        {-62167219200.5, std::nullopt},
        {253402300799.9, kLastWrittenUnixSecond},
        {253402300800.0, std::nullopt},
        {1e20, std::nullopt},
        {-1e20, std::nullopt},
        {kNaN, std::nullopt},
        {kInfinity, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wholeUnixSecond(c.unixSeconds), c.second) << c.unixSeconds;
}

}  // namespace
}  // namespace kestrune
