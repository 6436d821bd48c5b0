/*
 * Checks text services against literal expected strings: folding for search, word splitting,
 * counting of perceived characters, comparison, ordering, number formatting and regular
 * expressions. Most tests reach the services through the simulated platform, whose locale setting
 * they change while running; IcuText::withoutMarks is called directly. Offsets and boundaries that
 * come back are bytes of the UTF-8 input, so the expected numbers follow from encoded lengths, not
 * from what a reader sees. Locale matters to ordering and decimals, while searchFold has to give
 * one result under each locale tried.
 */
#include "Platform/IcuTextServices.hpp"
#include "Platform/IcuText.hpp"

#include "Support/PlatformTest.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kestrune {
namespace {

using TextServicesTest = testing::PlatformTest;

TEST_F(TextServicesTest, FoldsCaseAndDiacriticsTheSameForEveryLocale) {
    // Full folding may change the length, as ß becomes ss. Й loses its mark because it decomposes
    // into И and a combining breve, just as É does into E and an acute.
    const std::pair<std::string, std::string> cases[] = {
        {"Page Up", "page up"},
        {"Éclat", "eclat"},
        {"e\u0301clat", "eclat"},  // decomposed input
        {"Й", "и"},
        {"ёлка", "елка"},
        {"Straße", "strasse"},
        {"İstanbul", "istanbul"},  // no Turkish dotless rules, whatever the locale
        {"⌘⇧K", "⌘⇧k"},            // symbols stay
        {"", ""},
    };
    // Turkish is in the list because its casing rules for dotted and dotless i differ from the
    // general ones.
    for (const char* locale : {"en_US", "tr_TR", "ru_RU"}) {
        sim().systemSettings().setLocaleIdentifier(locale);
        for (const auto& [input, expected] : cases) EXPECT_EQ(platform().text.searchFold(input), expected) << input << " in " << locale;
    }
}

// Folding is not part of this step: É gives E, not e, and ß stays whole because it has no
// decomposition. Only marks of the nonspacing category go, which is why the last two rows come
// back unchanged.
TEST(IcuTextTest, DropsOnlyTheNonspacingMarksAndKeepsTheCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Éclat", "Eclat"},
        {"e\u0301clat", "eclat"},        // decomposed input
        {"Й ё", "И е"},
        {"ß", "ß"},                      // no mark in it
        {"a\u20DD", "a\u20DD"},          // an enclosing mark stays
        {"\u0915\u093E", "\u0915\u093E"},  // a spacing vowel sign stays
    };
    for (const auto& [input, expected] : cases) {
        std::string result;
        IcuText::withoutMarks(icu::UnicodeString::fromUTF8(input)).toUTF8String(result);
        EXPECT_EQ(result, expected) << input;
    }
}

TEST_F(TextServicesTest, SplitsWordsAtCharactersThatAreNeitherLettersNorNumbers) {
    const TextServices& text = platform().text;
    using Words = std::vector<std::string>;
    // Separators yield no words of their own, and neighbouring ones yield no empty word between
    // them: the space and the bracket before J count as one break.
    EXPECT_EQ(text.words("Show Clipping (J)"), (Words{"Show", "Clipping", "J"}));
    EXPECT_EQ(text.words("Remap ⌘K → ⌥J"), (Words{"Remap", "K", "J"}));
    EXPECT_EQ(text.words("Показать усечение"), (Words{"Показать", "усечение"}));
    EXPECT_EQ(text.words("F5/f12--x"), (Words{"F5", "f12", "x"}));
    EXPECT_EQ(text.words("é\u0301a"), (Words{"é\u0301a"}));  // a mark stays with its letter
    EXPECT_EQ(text.words("½ ⅷ"), (Words{"½", "ⅷ"}));           // numeric characters count
    EXPECT_TRUE(text.words("").empty());
    EXPECT_TRUE(text.words(" -+ ").empty());
}

TEST_F(TextServicesTest, CountsAndCutsUserPerceivedCharacters) {
    const TextServices& text = platform().text;
    // Five code points in 18 bytes: three emoji of four bytes and two zero-width joiners of three.
    // The joiners make them one perceived character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji of three people
    const std::string flag = "\U0001F1F8\U0001F1EA";                          // two regional indicators
    EXPECT_EQ(text.characterCount("abc"), 3u);
    // A carriage return followed by a line feed is one cluster, so the four bytes count as three
    // characters.
    EXPECT_EQ(text.characterCount("a\r\nb"), 3u);
    EXPECT_EQ(text.characterCount("e\u0301"), 1u);
    EXPECT_EQ(text.characterCount(family + flag + "x"), 3u);
    EXPECT_EQ(text.characterCount("клавиша"), 7u);
    EXPECT_EQ(text.characterCount(""), 0u);
    // The cut falls after 26 bytes, 18 for the family and 8 for the flag; a cut by code points
    // would split the family.
    EXPECT_EQ(text.prefix(family + flag + "x", 2), family + flag);
    EXPECT_EQ(text.prefix("ae\u0301z", 2), "ae\u0301");
    // Asking for more characters than there are gives the whole text, so callers need not count
    // first.
    EXPECT_EQ(text.prefix("abc", 10), "abc");
    // The list holds both ends of the text. The letter a takes one byte and its accent two, so the
    // first cluster ends at 3 and b at 4.
    EXPECT_EQ(text.characterBoundaries("a\u0301b"), (std::vector<std::size_t>{0, 3, 4}));
    // Ill-formed bytes never make the boundaries leave the text.
    auto bounds = text.characterBoundaries("a\xFF\xC3");
    EXPECT_EQ(bounds.front(), 0u);
    EXPECT_EQ(bounds.back(), 3u);
    EXPECT_TRUE(std::is_sorted(bounds.begin(), bounds.end()));
}

TEST_F(TextServicesTest, ComparesCanonicalFormsAndLetterCase) {
    const TextServices& text = platform().text;
    EXPECT_TRUE(text.canonicallyEquivalent("e\u0301", "é"));
    EXPECT_FALSE(text.canonicallyEquivalent("e", "é"));
    EXPECT_EQ(text.canonical("e\u0301"), "é");
    EXPECT_TRUE(text.equalIgnoringCase("Travel", "tRAVEL"));
    // Case and composition are both evened out: the left side has precomposed capitals, the right
    // side small letters with separate accents.
    EXPECT_TRUE(text.equalIgnoringCase("ÉTÉ", "e\u0301te\u0301"));
    // Needs full case folding, where ß equals ss; comparing letter by letter would fail on the
    // different lengths.
    EXPECT_TRUE(text.equalIgnoringCase("STRASSE", "straße"));
    EXPECT_FALSE(text.equalIgnoringCase("Travel", "Travel 2"));
    EXPECT_EQ(text.lowercased("ЛОЖКА"), "ложка");
    // Uppercasing can lengthen the text, so a result must not be written back into a buffer of the
    // input's size.
    EXPECT_EQ(text.uppercased("ßa"), "SSA");
}

TEST_F(TextServicesTest, OrdersLikeTheFileBrowserInTheUsersLocale) {
    const TextServices& text = platform().text;
    // Takes a new order at every call, so it follows the locale set at that moment. The stable
    // sort leaves names that compare equal in their input order.
    auto sorted = [&](std::vector<std::string> names) {
        auto order = text.localizedStandardOrder();
        std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return order->before(a, b); });
        return names;
    };
    using Names = std::vector<std::string>;
    // Runs of digits compare as numbers, so 2 comes before 10, and the small i of "item 2" does
    // not move it out of the sequence.
    EXPECT_EQ(sorted({"Item 10", "item 2", "Item 1"}), (Names{"Item 1", "item 2", "Item 10"}));
    EXPECT_EQ(sorted({"zebra", "Apple", "äpple"}), (Names{"Apple", "äpple", "zebra"}));
    EXPECT_EQ(text.localizedStandardCompare("same", "same"), 0);

    // In Swedish "ä" is a letter of its own after "z"; an order taken earlier keeps its locale.
    auto english = text.localizedStandardOrder();
    sim().systemSettings().setLocaleIdentifier("sv_SE");
    EXPECT_EQ(sorted({"zebra", "Apple", "äpple"}), (Names{"Apple", "zebra", "äpple"}));
    // This order was taken under the locale in force before the switch, so it still puts ä beside
    // a.
    EXPECT_TRUE(english->before("äpple", "zebra"));
}

TEST_F(TextServicesTest, WritesNumbersWithTheSeparatorsOfTheUsersLocale) {
    struct Case {
        const char* locale;
        double value;
        int minimum, maximum;
        const char* text;
    };
    const Case cases[] = {
        {"en_US", 1234.5, 0, 4, "1,234.5"},     {"en_US", 12.345678, 0, 4, "12.3457"}, {"en_US", 100, 0, 4, "100"},
        {"en_US", 0.125, 0, 2, "0.12"},        {"en_US", 0.375, 0, 2, "0.38"},       {"en_US", 2, 2, 2, "2.00"},
        {"de_DE", 1234.5, 0, 4, "1.234,5"},     {"fr_FR", 0.5, 0, 4, "0,5"},         {"en_US", -3.25, 0, 4, "-3.25"},
    };
    for (const auto& c : cases) {
        sim().systemSettings().setLocaleIdentifier(c.locale);
        EXPECT_EQ(platform().text.localizedDecimal(c.value, c.minimum, c.maximum), c.text) << c.locale << " " << c.value;
    }
}

// One order object is shared by four threads making 8000 comparisons in all. Failures go into an
// atomic counter that is read after the joins, and the joins also keep the captured locals alive
// for as long as the threads use them.
TEST_F(TextServicesTest, OrdersFromSeveralThreadsAtOnce) {
    auto order = platform().text.localizedStandardOrder();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (!order->before("Item 9", "Item 10")) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TextServicesTest, MatchesAndReplacesWithRegularExpressions) {
    const TextServices& text = platform().text;
    auto pattern = text.regularExpression("^(Show|Hide)/([A-Z])([a-z]+)");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->captureGroupCount(), 3u);
    auto match = pattern->firstMatch("Show/Hide panel");
    ASSERT_TRUE(match);
    // Group 0 is the whole match, so three capture groups give four entries.
    ASSERT_EQ(match->groups.size(), 4u);
    // A group is a begin and end pair with the end excluded: "Show/" takes bytes 0 to 4, so the H
    // lies from 5 to 6.
    EXPECT_EQ(match->groups[2], std::make_optional(std::make_pair(std::size_t{5}, std::size_t{6})));
    EXPECT_FALSE(pattern->firstMatch("Panel Show/Hide"));

    // Positions are bytes of the UTF-8 text, past characters of any length.
    auto word = text.regularExpression("(x)?(ä+)");
    auto found = word->firstMatch("€ ää");
    ASSERT_TRUE(found);
    // An optional group that took no part in the match is empty, which differs from a group that
    // matched an empty text.
    EXPECT_FALSE(found->groups[1]);
    // The euro sign takes three bytes and the space one, so the match begins at 4; two ä of two
    // bytes each end it at 8.
    EXPECT_EQ(found->groups[2], std::make_optional(std::make_pair(std::size_t{4}, std::size_t{8})));
    EXPECT_EQ(word->matches("ä-ää").size(), 2u);

    EXPECT_EQ(text.regularExpression("(\\w+) tool")->replacingMatches("Crop tool, Brush tool", "the $1"),
              "the Crop, the Brush");
    // The second argument makes the match ignore case.
    EXPECT_EQ(text.regularExpression("CROP", true)->replacingMatches("crop", "x"), "x");
    // A pattern that does not compile gives a null pointer, so callers with patterns from outside
    // must check before use.
    EXPECT_EQ(text.regularExpression("(unclosed"), nullptr);
}

}  // namespace
}  // namespace kestrune
