#include "Platform/Localization.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/Unicode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace kestrune {
namespace {

TEST(UnicodeTest, TrimsWhiteSpaceAndLineBreaksOfEveryKindAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"  abc  ", "abc"},
        {"\tabc\r\n", "abc"},
        {"\u00A0abc\u2028", "abc"},          // no-break space, line separator
        {"\u0085abc\u3000", "abc"},          // next line, ideographic space
        {"a b\nc", "a b\nc"},                // inner white space stays
        {"\u200Babc", "\u200Babc"},          // a zero-width space is not white space
        {" \n\t ", ""},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Unicode::trimmed(input), expected) << input;
}

TEST(UnicodeTest, ParsesPlainDecimalNumbersOnly) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"1800000000", 1800000000.0},
        {"1800000000.25", 1800000000.25},
        {"-2.5", -2.5},
        {"+7", 7.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1\r", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x10", std::nullopt},
        {"1e", std::nullopt},
        {"1,5", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Unicode::parseDecimal(input), expected) << input;
}

TEST(UnicodeTest, ParsesSignedDecimalIntegersOnly) {
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {"7", 7},
        {"+7", 7},
        {"-0", 0},
        {"-12", -12},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"+-0", std::nullopt},
        {"-+1", std::nullopt},
        {"++1", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x7", std::nullopt},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Unicode::parseInteger(input), expected) << input;
}

TEST(UnicodeTest, SplitsARecordIntoExactlyItsLinesAtLineFeedsOnly) {
    auto three = Unicode::exactLines<3>("a\r\n\n c");
    ASSERT_TRUE(three);
    EXPECT_EQ((*three)[0], "a\r");
    EXPECT_EQ((*three)[1], "");
    EXPECT_EQ((*three)[2], " c");
    EXPECT_FALSE(Unicode::exactLines<3>("a\nb"));
    EXPECT_FALSE(Unicode::exactLines<3>("a\nb\nc\n"));  // a line feed after the last line adds one
    EXPECT_FALSE(Unicode::exactLines<3>("a\nb\nc\nd\ne"));
    EXPECT_TRUE(Unicode::exactLines<1>(""));
}

TEST(UnicodeTest, ValidatesUtf8AndSplitsAtEveryLineBreak) {
    EXPECT_TRUE(Unicode::isValidUtf8("Zurücksetzen"));
    EXPECT_FALSE(Unicode::isValidUtf8("\xC3"));          // truncated
    EXPECT_FALSE(Unicode::isValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(Unicode::isValidUtf8("\xED\xA0\x80"));  // surrogate
    auto pieces = Unicode::splitAtNewlines("a\r\nb\u2029c\fd");
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "");
    EXPECT_EQ(pieces[2], "b");
    EXPECT_EQ(pieces[3], "c");
    EXPECT_EQ(pieces[4], "d");
}

TEST(LocalizationTest, ChoosesTheLocalizationThatServesTheFirstPreference) {
    const std::vector<std::string> offered = {"de", "en", "fr", "zh_CN", "pt_BR"};
    struct Case {
        std::vector<std::string> preferences;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"de-DE", "en"}, {"de"}},
        {{"en-GB"}, {"en"}},
        {{"it", "fr"}, {"fr"}},   // the first preference served wins
        {{"zh-CN"}, {"zh_CN"}},   // written either way
        {{"pt"}, {"pt_BR"}},      // the same language in another region
        {{"it", "ja"}, {}},       // nothing served
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Localization::preferredLocalizations(offered, c.preferences), c.expected)
            << (c.preferences.empty() ? "" : c.preferences.front());
    }
}

}  // namespace
}  // namespace kestrune
