#include "Platform/DateText.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {

// 2024-05-01 10:20:30 UTC
constexpr double kMay1 = 1714558830;

TEST(DateTextTest, FixedFormsAreInUtc) {
    EXPECT_EQ(DateText::iso8601(kMay1), "2024-05-01T10:20:30Z");
    EXPECT_EQ(DateText::iso8601(kMay1 + 0.9), "2024-05-01T10:20:30Z");
    EXPECT_EQ(DateText::description(kMay1), "2024-05-01 10:20:30 +0000");
}

TEST(DateTextTest, PeopleSeeTheirLocaleAndTimeZone) {
    using S = DateText::Style;
    EXPECT_EQ(DateText::format(kMay1, S::medium, S::none, "en_US", "UTC"), "May 1, 2024");
    EXPECT_EQ(DateText::format(kMay1, S::medium, S::none, "de_DE", "UTC"), "01.05.2024");
    // Late in the evening in California it is still the 30th of April.
    EXPECT_EQ(DateText::format(kMay1 - 12 * 3600, S::medium, S::none, "en_US", "America/Los_Angeles"), "Apr 30, 2024");
    std::string time = DateText::format(kMay1, S::none, S::medium, "en_US", "UTC");
    EXPECT_NE(time.find("10:20:30"), std::string::npos) << time;
    std::string shortTime = DateText::format(kMay1, S::none, S::shortStyle, "en_US", "Europe/Berlin");
    EXPECT_NE(shortTime.find("12:20"), std::string::npos) << shortTime;
    EXPECT_EQ(shortTime.find("12:20:30"), std::string::npos) << shortTime;
    // An unknown zone counts as UTC.
    EXPECT_EQ(DateText::format(kMay1, S::medium, S::none, "en_US", "Nowhere/Else"), "May 1, 2024");
}

TEST(DateTextTest, EachFormIsItsOwnWhateverWasAskedBefore) {
    using S = DateText::Style;
    struct Case {
        S date;
        const char* locale;
        const char* zone;
        const char* text;
    };
    // 23:20:30 UTC on the 1st of May: in Tokyo (UTC+9) it is already the 2nd.
    const double lateEvening = kMay1 + 13 * 3600;
    const Case cases[] = {
        {S::medium, "en_US", "UTC", "May 1, 2024"},
        {S::medium, "en_US", "Asia/Tokyo", "May 2, 2024"},
        {S::medium, "en_US", "America/Los_Angeles", "May 1, 2024"},
        {S::medium, "de_DE", "Asia/Tokyo", "02.05.2024"},
        {S::longStyle, "de_DE", "UTC", "1. Mai 2024"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            EXPECT_EQ(DateText::format(lateEvening, c.date, S::none, c.locale, c.zone), c.text)
                << c.locale << " " << c.zone << ", round " << round;
        }
    }
}

TEST(DateTextTest, AMomentNoDateStandsForGivesNoText) {
    using S = DateText::Style;
    const double cases[] = {1e20, -1e20, 253402300800.0, -62167219201.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (double moment : cases) {
        EXPECT_FALSE(DateText::inRange(moment)) << moment;
        EXPECT_EQ(DateText::iso8601(moment), "") << moment;
        EXPECT_EQ(DateText::iso8601Milliseconds(moment), "") << moment;
        EXPECT_EQ(DateText::description(moment), "") << moment;
        EXPECT_EQ(DateText::format(moment, S::medium, S::medium, "en_US", "UTC"), "") << moment;
    }
    // The last second of the year 9999 is still a date.
    EXPECT_TRUE(DateText::inRange(253402300799.5));
    EXPECT_EQ(DateText::iso8601(253402300799.5), "9999-12-31T23:59:59Z");
    EXPECT_EQ(DateText::iso8601Milliseconds(kMay1 + 0.25), "2024-05-01T10:20:30.250Z");
}

}  // namespace
}  // namespace kestrune
