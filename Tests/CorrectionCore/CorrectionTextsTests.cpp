/*
 * Checks the texts shown for exposure control and the number formats used in the exchanged text.
 * The language object looks up a text by key, puts the name of the control key into it and formats
 * exposure values. ExchangeText writes and reads numbers in one fixed form, with a point and
 * without an exponent.
 */
#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/QuorLanguage.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

// A text that does not mention the control key comes back unchanged, and an unknown text key comes
// back as itself instead of an empty text.
TEST(QuorLanguage, PutsTheKeyIntoTheFourTextsThatNameIt) {
    const auto en = QuorLanguage::english();
    EXPECT_EQ(en.text("ready", "Q"), "Hold Q or press Double Q");
    EXPECT_EQ(en.text("ready", "Num 5"), "Hold Num 5 or press Double Num 5");
    EXPECT_EQ(en.text("footer", "Q"), "Esc or Double Q to exit. Quitting Quor restores native Q.");
    EXPECT_EQ(en.text("exit", "E"), "Exit: Esc \u00B7 Double E \u00B7 click");
    EXPECT_EQ(en.text("instructions", "E"), "Hold E and move the mouse. Double E locks the mode.");
    EXPECT_EQ(en.text("title", "Q"), "Exposure with mouse movement");
    EXPECT_EQ(en.text("waiting", "Q"), "Waiting for Lightroom\u2026");
    EXPECT_EQ(en.text("tap", "Q"), "macOS stopped control \u2014 enable the experiment again");
    EXPECT_EQ(en.text("ax", "Q"), "Allow Accessibility for Quorvale");
    EXPECT_EQ(en.text("noSuchKey", "Q"), "noSuchKey");
}

TEST(QuorLanguage, ValuesAndCodes) {
    const auto en = QuorLanguage::english();
    EXPECT_EQ(en.value(std::nullopt), "\u2014 EV");
    EXPECT_EQ(en.value(std::numeric_limits<double>::infinity()), "\u2014 EV");
    EXPECT_EQ(en.value(std::nan("")), "\u2014 EV");
    EXPECT_EQ(en.value(0), "+0.00 EV");
    EXPECT_EQ(en.value(0.35), "+0.35 EV");
    EXPECT_EQ(en.value(-1.2), "-1.20 EV");
    // The sign comes from the value before rounding, so a tiny negative value keeps its minus
    // while plain zero gets a plus.
    EXPECT_EQ(en.value(-0.004), "-0.00 EV");
    EXPECT_TRUE(QuorLanguage::fromRawValue("en"));
    EXPECT_FALSE(QuorLanguage::fromRawValue("EN"));
    EXPECT_FALSE(QuorLanguage::fromRawValue("de"));
    EXPECT_EQ(QuorLanguage::allCases().size(), 1u);
    EXPECT_EQ(en.displayName(), "English");
}

TEST(ExchangeText, NumbersWithAPointAndWithoutExponent) {
    EXPECT_EQ(ExchangeText::fixed(1.5, 6), "1.500000");
    EXPECT_EQ(ExchangeText::fixed(-0.125, 8), "-0.12500000");
    // The shortest form has just the digits needed to read the same double back, written out in
    // full even for 1e-7.
    EXPECT_EQ(ExchangeText::shortest(1800000000.25), "1800000000.25");
    EXPECT_EQ(ExchangeText::shortest(0.1), "0.1");
    EXPECT_EQ(ExchangeText::shortest(1e-7), "0.0000001");
    EXPECT_EQ(QuorLanguage::english().value(1.5), "+1.50 EV");
    EXPECT_EQ(ExchangeText::decimal("1.5"), 1.5);
    EXPECT_FALSE(ExchangeText::decimal("1,5"));
}

TEST(ExchangeText, IntegersAndNumericText) {
    EXPECT_EQ(ExchangeText::integer("+5"), 5);
    EXPECT_EQ(ExchangeText::integer("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // One above the largest 64-bit value: it must give no result instead of wrapping or being
    // capped.
    EXPECT_FALSE(ExchangeText::integer("9223372036854775808"));
    EXPECT_FALSE(ExchangeText::integer("+"));
    EXPECT_FALSE(ExchangeText::integer(" 5"));
    EXPECT_TRUE(ExchangeText::isNumericText("0123"));
    // Numeric here goes beyond the digits 0 to 9, but every character must qualify, so a point or
    // a letter spoils the whole text.
    EXPECT_TRUE(ExchangeText::isNumericText("\u00B2\u0663\u2167"));  // superscript two, Arabic-Indic three, Roman eight
    EXPECT_FALSE(ExchangeText::isNumericText(""));
    EXPECT_FALSE(ExchangeText::isNumericText("1.5"));
    EXPECT_FALSE(ExchangeText::isNumericText("\u0663a"));
}

}  // namespace
}  // namespace kestrune
