/*
 * Checks the texts a relative gesture shows and how long a refusal lasts. A change is formatted
 * with a delta, a sign and the locale's separator, and the counter's splitter takes such a text
 * apart again, so the two have to agree on sign characters and spacing. The refusal notice is
 * handed the time as an argument, so no clock is involved.
 */
#include "Kestrune/EventMonitor/RelativeFeedback.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(RelativeFeedbackTest, TheChangeTextRoundsHalfAwayFromZeroWithTheLocalesSeparator) {
    struct Case {
        double value;
        int digits;
        const char* locale;
        const char* text;
    };
    // 0.004 rounds to zero and loses its sign, while -0.005 becomes -0.01. The minus sign is
    // U+2212, not the ASCII hyphen.
    const Case cases[] = {
        {0.35, 2, "en_US", "\u0394 +0.35"},
        {0.004, 2, "en_US", "\u0394 0.00"},
        {-0.005, 2, "en_US", "\u0394 \u22120.01"},
        {349.5, 0, "en_US", "\u0394 +350"},
        {-12, 0, "en_US", "\u0394 \u221212"},
        {12345.678, 2, "en_US", "\u0394 +12345.68"},  // no grouping
        {0.35, 2, "de_DE", "\u0394 +0,35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(relativeChangeText(c.value, c.digits, c.locale), c.text);
    }
    // A finite change too large to scale for two decimals is still shown as a number.
    auto huge = RelativeCounterParts::split(relativeChangeText(-1e308, 2, "en_US"));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->prefix, "\u0394 \u2212");
    // 1e308 has 309 digits. Multiplied by 100 it would exceed the range of a double, about
    // 1.8e308, and become infinity.
    EXPECT_EQ(huge->integer.size(), 309u);
    EXPECT_EQ(huge->fraction, ".00");
}

TEST(RelativeFeedbackTest, ChangeTextsSplitForTheCounterAndOtherTextsDoNot) {
    using P = RelativeCounterParts;
    EXPECT_EQ(P::split("\u0394 +0.35"), (P{"\u0394 +", "0", ".35"}));
    EXPECT_EQ(P::split("\u0394 \u221212"), (P{"\u0394 \u2212", "12", ""}));
    // A zero change has no sign, so the prefix gets a second space in the sign's place.
    EXPECT_EQ(P::split("\u0394 0,00"), (P{"\u0394  ", "0", ",00"}));
    EXPECT_EQ(P::split("\u0394 -3.5"), (P{"\u0394 -", "3", ".5"}));
    EXPECT_FALSE(P::split("Syncing: \u0394 +0.35"));
    EXPECT_FALSE(P::split("\u0394 +.,"));
    EXPECT_FALSE(P::split("\u0394 +1e5"));
    EXPECT_FALSE(P::split("Preparing\u2026"));
}

TEST(RelativeFeedbackTest, ARefusalIsKeptForTwoAndAHalfSecondsProgressIsNoRefusal) {
    RelativeRefusalNotice notice;
    for (const char* word : {"ready", "done", "historyDone", "preparing", "applying", "suspendingAutoSync", "idle", ""}) {
        EXPECT_FALSE(notice.note(word, 10)) << word;
    }
    EXPECT_FALSE(notice.message);
    EXPECT_TRUE(notice.note("Open a photo in Develop", 10));
    EXPECT_EQ(notice.message, std::optional<std::string>("Open a photo in Develop"));
    EXPECT_TRUE(notice.isCurrent(12.49));
    // Noted at 10, the notice ends at 10 + 2.5 = 12.5, and that instant no longer counts.
    EXPECT_FALSE(notice.isCurrent(12.5));
    // Noted at 12, while the first is still current, this moves the end to 14.5. The wording is
    // also replaced by a shorter one.
    EXPECT_TRUE(notice.note("Select at least two photos", 12));
    EXPECT_EQ(notice.message, std::optional<std::string>("Select multiple photos"));
    EXPECT_TRUE(notice.isCurrent(14.4)) << "a second refusal extends the notice";
}

}  // namespace
}  // namespace kestrune
