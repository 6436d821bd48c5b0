/*
 * Tables of inputs and exact results for the text helpers: trimming, strict number parsing,
 * splitting, UTF-8 validation and cutting by user-perceived characters, followed by the choice of
 * a localization. The parsers answer with an empty optional instead of a partial result. The
 * splitters differ in what they count as a break, and one test runs the same text through all of
 * them to show it.
 */
#include "Platform/Localization.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/Unicode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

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

// The number must fill the whole text: blanks, a trailing CR or an unfinished exponent refuse it.
// So does a value too large for a double, as in 1e999. Results are compared exactly, so "1E-2"
// must give the same double as the literal 0.01.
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
    // The limits need care on both sides. INT64_MIN has a magnitude one above INT64_MAX, so it
    // cannot be read as a positive number and then negated. 18446744073709551616 is 2^64, which
    // unchecked 64-bit arithmetic would wrap to 0. At most one sign is taken, and leading zeros do
    // not mean octal.
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {"7", 7},
        {"+7", 7},
        {"-0", 0},
        {"-12", -12},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"007", 7},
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
        {"\u0663", std::nullopt},  // a digit, but not an ASCII one
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Unicode::parseInteger(input), expected) << input;
}

TEST(UnicodeTest, SplitsARecordIntoExactlyItsLinesAtLineFeedsOnly) {
    // The template argument is the exact number of lines; fewer or more give no result. The
    // carriage return stays with its line.
    auto three = Unicode::exactLines<3>("a\r\n\n c");
    ASSERT_TRUE(three);
    EXPECT_EQ((*three)[0], "a\r");
    EXPECT_EQ((*three)[1], "");
    EXPECT_EQ((*three)[2], " c");
    EXPECT_FALSE(Unicode::exactLines<3>("a\nb"));
    EXPECT_FALSE(Unicode::exactLines<3>("a\nb\nc\n"));  // a line feed after the last line adds one
    EXPECT_FALSE(Unicode::exactLines<3>("a\nb\nc\nd\ne"));
    // Empty text is one empty line, not none.
    EXPECT_TRUE(Unicode::exactLines<1>(""));
}

TEST(UnicodeTest, SplitsAtOneSeparatorKeepingEveryPieceAsItIs) {
    struct Case {
        std::string text;
        char separator;
        // The pieces are views, so the text they point into must outlive them.
        std::vector<std::string_view> pieces;
    };
    // A text with n separators gives n + 1 pieces, so neighbouring, leading and trailing
    // separators yield empty ones and an empty text yields one.
    const Case cases[] = {
        {"", '\n', {""}},
        {"abc", '\n', {"abc"}},
        {"a \nb\r\n\n", '\n', {"a ", "b\r", "", ""}},
        {"\na", '\n', {"", "a"}},
        {"a\u2028b\rc\nd", '\n', {"a\u2028b\rc", "d"}},
        {"a\t\tb\t", '\t', {"a", "", "b", ""}},
        {"left|right", '|', {"left", "right"}},
        {"Exposure,*Retouch,", ',', {"Exposure", "*Retouch", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(Unicode::split(c.text, c.separator), c.pieces) << c.text;

    // The three ways of reading lines differ only in what they take for a line break and in the count.
    const std::string text = "a\r\nb\u2028c\n";
    const std::vector<std::string_view> atLineFeeds{"a\r", "b\u2028c", ""};
    EXPECT_EQ(Unicode::splitAtLineFeeds(text), atLineFeeds);
    // Here CR and LF are separate breaks, so "\r\n" leaves an empty piece between them. The four
    // breaks in the text give five pieces.
    EXPECT_EQ(Unicode::splitAtNewlines(text), (std::vector<std::string_view>{"a", "", "b", "c", ""}));
    auto exact = Unicode::exactLines<3>(text);
    ASSERT_TRUE(exact);
    EXPECT_EQ(std::vector<std::string_view>(exact->begin(), exact->end()), atLineFeeds);
    EXPECT_FALSE(Unicode::exactLines<2>(text));
}

TEST(UnicodeTest, ValidatesUtf8AndSplitsAtEveryLineBreak) {
    EXPECT_TRUE(Unicode::isValidUtf8("Zurücksetzen"));
    EXPECT_FALSE(Unicode::isValidUtf8("\xC3"));          // truncated
    EXPECT_FALSE(Unicode::isValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(Unicode::isValidUtf8("\xED\xA0\x80"));  // surrogate
    // The paragraph separator and the form feed are breaks as well.
    auto pieces = Unicode::splitAtNewlines("a\r\nb\u2029c\fd");
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "");
    EXPECT_EQ(pieces[2], "b");
    EXPECT_EQ(pieces[3], "c");
    EXPECT_EQ(pieces[4], "d");
}

TEST(UnicodeTest, CountsAndCutsUserPerceivedCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // joined by two ZWJ, 18 bytes
    const std::string germany = "\U0001F1E9\U0001F1EA";                           // two regional indicators
    struct Case {
        const char* what;
        std::string text;
        // Byte offsets at which characters start, with the end of the text as the last one.
        std::vector<std::size_t> boundaries;
    };
    const Case cases[] = {
        {"empty", "", {0}},
        {"ASCII", "abc", {0, 1, 2, 3}},
        {"CR LF is one", "a\r\nb", {0, 1, 3, 4}},
        {"a lone CR", "a\rb", {0, 1, 2, 3}},
        {"combining accent", "ae\u0301z", {0, 1, 4, 5}},
        {"two combining marks", "e\u0301\u0327!", {0, 5, 6}},
        {"emoji joined by ZWJ", family + "x", {0, 18, 19}},
        {"skin tone modifier", "\U0001F44D\U0001F3FD.", {0, 8, 9}},
        {"two flags", germany + germany, {0, 8, 16}},
        {"a flag and a lone indicator", germany + "\U0001F1EB", {0, 8, 12}},
        {"Hangul jamo", "\u1100\u1161\u11A8a", {0, 9, 10}},
        {"Cyrillic", "\u043A\u043B\u044E\u0447", {0, 2, 4, 6, 8}},
        {"a byte that never starts UTF-8", "a\xFF" "b", {0, 1, 2, 3}},
        {"a truncated sequence", "a\xE2\x82" "b", {0, 1, 3, 4}},
        {"a bad byte then a combining mark", "\xFF\u0301z", {0, 3, 4}},
        {"a surrogate's bytes", "\xED\xA0\x80" "a", {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Unicode::characterBoundaries(c.text), c.boundaries);
        // The end offset is not a character, so an empty text, with its single offset 0, counts
        // none.
        const std::size_t count = c.boundaries.size() - 1;
        EXPECT_EQ(Unicode::characterCount(c.text), count);
        // Every possible prefix is cut, from none to all, and must end at a boundary, never inside
        // a character.
        for (std::size_t taken = 0; taken <= count; ++taken) {
            EXPECT_EQ(Unicode::characterPrefix(c.text, taken), c.text.substr(0, c.boundaries[taken])) << taken;
        }
        // Asking for more characters than there are gives the whole text.
        EXPECT_EQ(Unicode::characterPrefix(c.text, count + 5), c.text);
    }
}

TEST(LocalizationTest, ChoosesTheLocalizationThatServesTheFirstPreference) {
    const std::vector<std::string> offered = {"de", "en", "fr", "zh_CN", "pt_BR"};
    struct Case {
        std::vector<std::string> preferences;
        std::vector<std::string> expected;
    };
    // The answer is spelled as in the offered list, so "zh-CN" yields "zh_CN". A region is dropped
    // when only the language is offered (en-GB to en), and added when only a regional form is (pt
    // to pt_BR).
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
