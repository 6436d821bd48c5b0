/*
 * Covers ranking for the shortcut search, from the scores of single words and chords up to the
 * finished result lists. A query is read both as words and as chord variants; an entry that
 * matches by key is ranked by key, and otherwise its name is tried. Hits are ordered by score,
 * then assigned state, then title, and the strongest may move to a best-match group. The
 * lower-level scores are tested first, and the later tests rely on their numbers to build ties and
 * exact gaps.
 */
#include "Kestrune/Keyboard/ShortcutSearch.hpp"

#include "KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

using testing::kCommand;
using testing::key;
using testing::kShift;
using Entry = ShortcutSearch::Entry;
using Hit = ShortcutSearch::Hit;

// The first key is the user's and the second the standard one. The assigned flag is separate and
// is not derived from the keys, so a test may set one without the other.
Entry searchEntry(const std::string& id, const std::string& title, std::vector<RecordedShortcut> keys = {}, bool assigned = false,
                  const std::string& alias = "") {
    std::optional<RecordedShortcut> user = keys.size() > 0 ? std::make_optional(keys[0]) : std::nullopt;
    std::optional<RecordedShortcut> standard = keys.size() > 1 ? std::make_optional(keys[1]) : std::nullopt;
    return Entry::command(id, title, assigned, alias, "", {}, user, standard);
}

std::vector<std::string> hitIds(const std::vector<Hit>& hits) {
    std::vector<std::string> all;
    for (const auto& hit : hits) all.push_back(hit.id);
    return all;
}

using Ids = std::vector<std::string>;
using ShortcutSearchRankingTest = testing::KeyboardTest;

TEST_F(ShortcutSearchRankingTest, NameScoresOfTheWorkedValues) {
    auto clipping = searchEntry("clip", "Show Clipping");
    struct Case {
        const char* query;
        std::optional<int> score;
    };
    // The base is 70 times the word score, so a prefix gives 70 × 0.85 = 59.5. Adding 6 rewards a
    // query found inside the title, which "shw" does not get, and each title word beyond the query
    // costs 0.8.
    const Case cases[] = {
        {"clipping", 85},       // 70 + 6 + 10 − 0.8
        {"show clipping", 100},  // 110, clamped
        {"clip", 75},           // 59.5 + 6 + 10 − 0.8
        {"shw", 30},            // 21 + 10 − 0.8
        {"CLIPPING", 85},
        {"clipping xyz", std::nullopt},  // every word must match somewhere
        {"cl", 75},                      // 59.5 + 6 + 10 − 0.8 = 74.7
        {"lip", 54},                     // contains: 38.5 + 6 + 10 − 0.8 = 53.7
        {"sw", std::nullopt},            // two characters are too few to match out of order
    };
    for (const auto& [query, score] : cases) {
        // Words are matched one by one, while the folded whole query is compared with the title as
        // a phrase, so both forms are needed.
        auto words = ShortcutSearch::words(query);
        EXPECT_EQ(ShortcutSearch::nameScore(words, ShortcutSearch::fold(query), clipping), score) << query;
    }
    // Halves round away from zero: 59.5 + 10 + 10 = 79.5 gives 80.
    EXPECT_EQ(ShortcutSearch::nameScore({"clip"}, "clip", searchEntry("c", "Clipping")), 80);
    // Aliases count 0.9, context words 0.45, a key text 0.4 of a title match.
    EXPECT_EQ(ShortcutSearch::nameScore({"clip"}, "clip", searchEntry("a", "Zz", {}, false, "Clip")), 63);
    // A full match on a context word gives 70 × 0.45 = 31.5, rounded to 32. The title bonuses are
    // not added here.
    EXPECT_EQ(ShortcutSearch::nameScore({"view"}, "view", Entry::command("m", "Zz", false, "", "View", {}, {}, {})), 32);
    // The same match on a key text gives 70 × 0.4 = 28.
    EXPECT_EQ(ShortcutSearch::nameScore({"command"}, "command", Entry::role("autoSync", "Zz", "", "command")), 28);
    // Many more title words than query words cost at most 6 points.
    EXPECT_EQ(ShortcutSearch::nameScore({"clip"}, "clip", searchEntry("l", "Clip a b c d e f g h i j k l m")), 84);
}

TEST_F(ShortcutSearchRankingTest, WordScoresAndSubsequences) {
    using Words = std::vector<std::string>;
    // The word scores have fixed steps: 1.0 for the whole word, 0.85 for its beginning, 0.55 for a
    // part inside it, 0.3 for letters in order with gaps.
    EXPECT_EQ(ShortcutSearch::best("clip", Words{"clip"}), 1.0);
    // The highest score over all words counts, not that of the first word that matches.
    EXPECT_EQ(ShortcutSearch::best("clip", Words{"clipping", "clip"}), 1.0);
    EXPECT_EQ(ShortcutSearch::best("clip", Words{"clipping"}), 0.85);
    EXPECT_EQ(ShortcutSearch::best("lip", Words{"clipping"}), 0.55);
    EXPECT_EQ(ShortcutSearch::best("cpg", Words{"clipping"}), 0.3);
    // The letters must all come from one word; neither "cpx" nor "cp" has a "g" after "cp".
    EXPECT_EQ(ShortcutSearch::best("cpg", Words{"cpx", "cp"}), 0.0);
    EXPECT_EQ(ShortcutSearch::best("clip", Words{}), 0.0);
    EXPECT_EQ(ShortcutSearch::best("е", Words{"е\u0301лка"}), 0.0);  // a letter with its mark is another character
    EXPECT_EQ(ShortcutSearch::best("ёлк", Words{"ёлка"}), 0.85);
    EXPECT_TRUE(ShortcutSearch::subsequence("пкз", "показать"));
    // Order matters: after "з" there is no "п" left in the word.
    EXPECT_FALSE(ShortcutSearch::subsequence("зп", "показать"));
}

TEST_F(ShortcutSearchRankingTest, KeyScoresCompareEveryVariantWithEveryChord) {
    const auto cmdK = key(40, kCommand, "K");
    const auto shiftCmdK = key(40, kCommand | kShift, "K");
    const auto bareK = key(40, 0, "K");
    const auto ctrlL = key(37, RecordedShortcut::kControl, "L");
    const auto ctrlK = key(40, RecordedShortcut::kControl, "K");
    struct Case {
        const char* query;
        RecordedShortcut chord;
        std::optional<int> score;
    };
    // A chord may have more modifiers than the query at a lower score, 70 instead of 100 for "⌘K",
    // but never fewer. A Cyrillic letter is read in two ways: "л" as L by sound, scoring 100, and
    // as K by its place on the keyboard, scoring 88.
    const Case cases[] = {
        {"⌘K", cmdK, 100},     {"⌘K", shiftCmdK, 70},  {"⌘K", bareK, std::nullopt}, {"k", bareK, 100},
        {"k", cmdK, 55},       {"k", shiftCmdK, 55},   {"⌘", cmdK, 90},             {"⌘", shiftCmdK, 60},
        {"cmd", cmdK, 90},     {"⌥", cmdK, std::nullopt}, {"⌥K", cmdK, std::nullopt}, {"⌥⇧K", shiftCmdK, std::nullopt},
        {"ctrl+л", ctrlL, 100}, {"ctrl+л", ctrlK, 88},  {"ш", key(34, 0, "I"), 88},
    };
    for (const auto& [query, chord, score] : cases) {
        auto variants = ShortcutSearch::parseChordVariants(query);
        EXPECT_EQ(ShortcutSearch::keyScore(variants, searchEntry("x", "X", {chord})), score) << query << " on " << chord.label();
    }
    // The first chord gives 88 and the second 100. The higher one must win, whichever position it
    // has.
    auto both = searchEntry("x", "X", {ctrlK, ctrlL});
    EXPECT_EQ(ShortcutSearch::keyScore(ShortcutSearch::parseChordVariants("ctrl+л"), both), 100);
}

TEST_F(ShortcutSearchRankingTest, FindsEntriesByKeyOrByNameNeverBoth) {
    // Moved from ⌘K to ⌥J: both of its keys find it.
    const std::vector<Entry> entries{
        searchEntry("moved", "Keyword", {key(38, RecordedShortcut::kOption, "J"), key(40, kCommand, "K")}, true),
        searchEntry("named", "K"),
        Entry::role("autoSync", "Auto Sync", "Hold Command", "command"),
    };
    for (const char* query : {"⌘K", "⌥J"}) {
        auto results = ShortcutSearch::search(query, entries);
        EXPECT_EQ(hitIds(results.keyHits), Ids{"command:moved"}) << query;
    }
    auto byK = ShortcutSearch::search("k", entries);
    // "Keyword" starts with "k" too, but the entry is already a key hit and must not show up a
    // second time among the names.
    EXPECT_EQ(hitIds(byK.keyHits), Ids{"command:moved"});
    EXPECT_EQ(byK.keyHits[0].via, Hit::Via::key);
    // By name it would get 59.5 + 10 + 10 = 79.5, so 80.
    EXPECT_EQ(byK.keyHits[0].score, 55);  // its title would score more by name, but a key hit is never scored by name
    EXPECT_EQ(hitIds(byK.nameHits), Ids{"command:named"});
    EXPECT_EQ(byK.nameHits[0].via, Hit::Via::name);

    // A query without letters or digits finds by key only; the role's key text is found by name.
    EXPECT_TRUE(ShortcutSearch::search("→", entries).nameHits.empty());
    auto command = ShortcutSearch::search("command", entries);
    EXPECT_EQ(hitIds(command.nameHits), Ids{"fixed:autoSync"});
}

TEST_F(ShortcutSearchRankingTest, TheBestMatchGroup) {
    // 85 first and 73 second: the first alone; with 74 second, no group.
    auto filler = [](const char* id) { return searchEntry(id, "Zz", {}, false, "Clipping"); };  // 63, by alias
    // With three extra title words the second scores 59.5 + 6 + 10 − 2.4 = 73.1, so 73; with two
    // it scores 73.9, so 74. Against 85 for the first, a lead of 12 makes a group and a lead of 11
    // does not.
    for (const auto& [second, expectGroup] : {std::pair{"Aa Clippings Bb Cc", true}, std::pair{"Aa Clippings Bb", false}}) {
        // The two fillers bring the number of hits to four, since three or fewer never form a
        // group.
        std::vector<Entry> entries{searchEntry("first", "Show Clipping"), searchEntry("second", second), filler("f1"), filler("f2")};
        auto results = ShortcutSearch::search("clipping", entries);
        // Hits in the group are taken out of their own list, so the two sizes add up to four in
        // both cases.
        ASSERT_EQ(results.nameHits.size() + results.bestHits.size(), 4u) << second;
        if (expectGroup) {
            EXPECT_EQ(hitIds(results.bestHits), Ids{"command:first"});
            EXPECT_EQ(hitIds(results.nameHits), (Ids{"command:second", "command:f1", "command:f2"}));
        } else {
            EXPECT_TRUE(results.bestHits.empty());
            EXPECT_EQ(results.nameHits[1].score, 74);
        }
    }

    // The first three at 90 or more, in order; a fourth stays in its list.
    std::vector<Entry> entries{searchEntry("plain", "Clip"), searchEntry("dash", "Clip-"), searchEntry("dot", "Clip."),
                               searchEntry("mine", "Clip", {}, true), searchEntry("low", "Show Clipping")};
    auto results = ShortcutSearch::search("clip", entries);
    // "mine" and "plain" have the same title and score, and the assigned one goes first although
    // it was added later.
    EXPECT_EQ(hitIds(results.bestHits), (Ids{"command:mine", "command:plain", "command:dash"}));
    EXPECT_EQ(hitIds(results.nameHits), (Ids{"command:dot", "command:low"}));

    // Three hits in all: no group, however high.
    entries.resize(3);
    EXPECT_TRUE(ShortcutSearch::search("clip", entries).bestHits.empty());
}

TEST_F(ShortcutSearchRankingTest, OrdersByScoreThenAssignedThenTitleStably) {
    // All five score 70 + 10 + 10 − 0.8 = 89.2, so 89, which leaves the order to the assigned flag
    // and the title.
    std::vector<Entry> entries{searchEntry("ten", "Item 10", {}, true), searchEntry("two", "Item 2", {}, true),
                               searchEntry("free", "Item 1"), searchEntry("twin1", "Item 3", {}, true), searchEntry("twin2", "Item 3", {}, true)};
    auto results = ShortcutSearch::search("item", entries);
    // At 89 no hit reaches 90, and equal scores leave no lead, so no group forms.
    EXPECT_TRUE(results.bestHits.empty());
    // "Item 1" would be first by title but is not assigned, so it comes last. Numbers in titles
    // compare by value, which puts 2 and 3 before 10, and the twins keep their input order.
    EXPECT_EQ(hitIds(results.nameHits),
              (Ids{"command:two", "command:twin1", "command:twin2", "command:ten", "command:free"}));

    // A key hit stays before an equal name hit.
    std::vector<Entry> same{searchEntry("byName", "K"), searchEntry("byKey", "K", {key(40, 0, "K")}), searchEntry("a", "Kb"), searchEntry("b", "Kc")};
    // The bare key K and the title "K" both give 100, while "Kb" and "Kc" get 80 and bring the
    // hits to the four a group needs.
    auto k = ShortcutSearch::search("k", same);
    EXPECT_EQ(hitIds(k.bestHits), (Ids{"command:byKey", "command:byName"}));

    // Titles in the user's order: in Swedish "Ä" sorts after "Z".
    auto hit = [](const char* title) { return Hit{title, ShortcutSearch::Kind::command(title), 50, Hit::Via::name, false, title}; };
    EXPECT_TRUE(ShortcutSearch::ordered(hit("Ärlig"), hit("Zoom")));
    // The new locale must take effect at once, so the comparison cannot rely on an order fixed
    // earlier.
    sim().systemSettings().setLocaleIdentifier("sv_SE");
    EXPECT_TRUE(ShortcutSearch::ordered(hit("Zoom"), hit("Ärlig")));
}

TEST_F(ShortcutSearchRankingTest, AnyQueryGivesResultsOrNone) {
    std::vector<Entry> entries{searchEntry("a", "Show Clipping", {key(40, kCommand, "K")}), Entry::hold("exposure", "Exposure", 13, "W")};
    // Covers blank text, combining marks without a letter, emoji, very long input and bytes that
    // are not valid UTF-8. None of them may crash the search.
    const std::string queries[] = {"", " \n ", "\u0301", "\u0301\u0308", "👍🏽", "👨‍👩‍👧 clip", std::string(10000, 'k'),
                                   std::string(5000, ' ') + "⌘" + std::string(5000, '+'), "\xFF\xFE", "page up page down"};
    for (const auto& query : queries) {
        auto results = ShortcutSearch::search(query, entries);
        for (const auto* list : {&results.bestHits, &results.keyHits, &results.nameHits}) {
            // A score of 0 means no match, so it must not appear as a hit, and bonuses must not
            // push a score past 100.
            for (const auto& hit : *list) EXPECT_TRUE(hit.score >= 1 && hit.score <= 100);
        }
    }
    // An empty query finds nothing instead of listing every entry.
    EXPECT_EQ(ShortcutSearch::search("", entries), ShortcutSearch::Results{});
    EXPECT_EQ(ShortcutSearch::search("\u0301", entries), ShortcutSearch::Results{});
    // An emoji separates words like any other symbol.
    EXPECT_EQ(hitIds(ShortcutSearch::search("👨‍👩‍👧 clip", entries).nameHits), Ids{"command:a"});
}

}  // namespace
}  // namespace kestrune
