/*
 * Checks how typed text and recorded keys are brought to one comparable chord form, so that a
 * shortcut can be found by its keys or by its words. Queries become chord variants with penalties,
 * recorded shortcuts become chords with lower-case key names, and titles, notes and menu paths
 * become folded words. The later tests build search entries, which combine these chords and words
 * under an id prefixed by the entry's kind. The tests share no state of their own and may run in
 * any order.
 */
#include "Kestrune/Keyboard/ShortcutSearch.hpp"

#include "Kestrune/Keyboard/KeyboardRemap.hpp"
#include "KeyboardTestSupport.hpp"

#include <unordered_set>

namespace kestrune {
namespace {

using testing::key;
using M = ShortcutSearch::Modifier;
using Modifiers = ShortcutSearch::Modifiers;
using Variant = ShortcutSearch::Variant;
using Variants = std::vector<Variant>;

// Builds one expected reading. A key of nullopt stands for a chord of modifiers alone, and the
// penalty defaults to 0 so that rows spell it out only for readings that rank lower.
Variant variant(Modifiers modifiers, std::optional<std::string> key, int penalty = 0) {
    return Variant{ShortcutSearch::Chord{modifiers, std::move(key)}, penalty};
}

using ShortcutSearchKeysTest = testing::KeyboardTest;

// The sizes catch a row lost or added by accident. The lookups pin the Cyrillic letters that sit
// on punctuation keys, and show that "]" is reached by position from "ъ" but is no alias itself.
TEST_F(ShortcutSearchKeysTest, TheFourTablesHoldTheirRows) {
    EXPECT_EQ(ShortcutSearch::modifierWords().size(), 13u);
    EXPECT_EQ(ShortcutSearch::keyAliases().size(), 48u);
    EXPECT_EQ(ShortcutSearch::cyrillicByPosition().size(), 33u);
    EXPECT_EQ(ShortcutSearch::cyrillicBySound().size(), 26u);
    EXPECT_EQ(ShortcutSearch::cyrillicByPosition().at("й"), "q");
    EXPECT_EQ(ShortcutSearch::cyrillicByPosition().at("ъ"), "]");
    EXPECT_EQ(ShortcutSearch::cyrillicByPosition().at("э"), "'");
    EXPECT_EQ(ShortcutSearch::cyrillicByPosition().at("ю"), ".");
    EXPECT_EQ(ShortcutSearch::cyrillicByPosition().at("ё"), "`");
    EXPECT_EQ(ShortcutSearch::keyAliases().at("backslash"), "\\");
    EXPECT_EQ(ShortcutSearch::keyAliases().at("enter"), "return");
    EXPECT_FALSE(ShortcutSearch::keyAliases().count("]"));
}

// Variants are compared as a list, so their order counts as well as their content. An empty list
// means that the text names no chord, as for "save" or for two keys in "cmd k j".
TEST_F(ShortcutSearchKeysTest, ParsesQueriesIntoChordVariants) {
    const Modifiers cmd{M::command};
    const Modifiers cmdShift{M::command, M::shift};
    struct Case {
        std::string query;
        Variants expected;
    };
    // A Cyrillic letter is read by sound first at no penalty, then by its place on the keyboard at
    // 12: "х" gives "h", "x" and then "[". A separator can also be the key: "cmd+," keeps the
    // comma while "a," drops it, and "cmd -" names the minus key while "cmd--" names nothing.
    // "f21" yields no variant, yet "f05" is kept as written rather than turned into "f5".
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"\n\n", {}},
        {"⌘", {variant(cmd, std::nullopt)}},
        {"⇧", {variant({M::shift}, std::nullopt)}},
        {"cmd", {variant(cmd, std::nullopt)}},
        {"Shift", {variant({M::shift}, std::nullopt)}},
        {"alt", {variant({M::option}, std::nullopt)}},
        {"k", {variant({}, "k")}},
        {"K", {variant({}, "k")}},
        {"cmd+shift+k", {variant(cmdShift, "k")}},
        {"Cmd-Shift-K", {variant(cmdShift, "k")}},
        {"⌘⇧K", {variant(cmdShift, "k")}},
        {"command shift k", {variant(cmdShift, "k")}},
        {"shift+cmd+k", {variant(cmdShift, "k")}},
        {"cmd+,", {variant(cmd, ",")}},
        {"⌘,", {variant(cmd, ",")}},
        {"ctrl ,", {variant({M::control}, ",")}},
        {",", {variant({}, ",")}},
        {"a,", {variant({}, "a")}},
        {"cmd+page up", {variant(cmd, "pageup")}},
        {"Cmd+Page Up", {variant(cmd, "pageup")}},
        {"page down", {variant({}, "pagedown")}},
        {"forward delete", {variant({}, "forwarddelete")}},
        {"enter", {variant({}, "return")}},
        {"⌅", {variant({}, "enter")}},
        {"esc", {variant({}, "esc")}},
        {"escape", {variant({}, "esc")}},
        {"Ctrl-F5", {variant({M::control}, "f5")}},
        {"⌥,", {variant({M::option}, ",")}},
        {"л", {variant({}, "l"), variant({}, "k", 12)}},
        {"Л", {variant({}, "l"), variant({}, "k", 12)}},
        {"х", {variant({}, "h"), variant({}, "x"), variant({}, "[", 12)}},
        {"ш", {variant({}, "i", 12)}},
        {"ё", {variant({}, "e"), variant({}, "`", 12)}},
        {"е\u0308", {variant({}, "e"), variant({}, "`", 12)}},  // the same letter, decomposed
        {"і", {}},
        {"ї", {}},
        {"ctrl+л", {variant({M::control}, "l"), variant({M::control}, "k", 12)}},
        {"f5", {variant({}, "f5")}},
        {"F5", {variant({}, "f5")}},
        {"f21", {}},
        {"f05", {variant({}, "f05")}},
        {"cmd k j", {}},
        {"save", {}},
        {"cmd+save", {}},
        {"cmd--", {}},
        {"cmd -", {variant(cmd, "-")}},
        {"-", {variant({}, "-")}},
        {"⌘-", {variant(cmd, "-")}},
        {"end", {variant({}, "end")}},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(ShortcutSearch::parseChordVariants(query), expected) << query;
}

TEST_F(ShortcutSearchKeysTest, ChordsOfRecordedKeys) {
    using testing::kCommand;
    struct Case {
        RecordedShortcut shortcut;
        Modifiers modifiers;
        std::string key;
    };
    // Return (36) and the keypad's Enter (76) must stay two different keys. The value 0x1E0000
    // sets all four modifier bits at once, whereas 0x10000 adds none.
    const Case cases[] = {
        {key(36, 0, "↩"), {}, "return"},
        {key(76, 0, "⌅"), {}, "enter"},
        {key(71, 0, "Clear"), {}, "clear"},
        {key(116, kCommand, "Page Up"), {M::command}, "pageup"},
        {key(105, 0, "F13"), {}, "f13"},
        {key(40, 0x10000, "K"), {}, "k"},  // Caps Lock is no modifier here
        {key(40, 0x1E0000, "K"), {M::control, M::option, M::shift, M::command}, "k"},
        {key(43, 0, ","), {}, ","},
    };
    for (const auto& [shortcut, modifiers, expected] : cases) {
        auto chord = ShortcutSearch::chord(shortcut);
        EXPECT_EQ(chord.modifiers, modifiers) << shortcut.keyName;
        EXPECT_EQ(chord.key, expected) << shortcut.keyName;
    }
}

// Text that names no key gives nullopt, which differs from an empty string. Case and accents are
// folded, so "É" becomes "e", and function keys outside the range, such as "f0" and "f21", are
// refused. A lone "⌘" comes back unchanged.
TEST_F(ShortcutSearchKeysTest, CanonicalKeysAndWords) {
    const std::pair<std::string, std::optional<std::string>> keys[] = {
        {"K", "k"}, {",", ","}, {"⌘", "⌘"}, {"F12", "f12"}, {"f0", std::nullopt}, {"f21", std::nullopt},
        {"Page Up", "pageup"}, {"clear", std::nullopt}, {"save", std::nullopt}, {"É", "e"},
    };
    for (const auto& [text, expected] : keys) EXPECT_EQ(ShortcutSearch::canonicalKey(text), expected) << text;

    using Words = std::vector<std::string>;
    // Punctuation, arrows and modifier glyphs only separate words, so "⌘K" leaves just "k".
    // Folding reaches Cyrillic too: "Ё" loses its dots as "É" loses its accent.
    EXPECT_EQ(ShortcutSearch::words("Show Clipping (J)"), (Words{"show", "clipping", "j"}));
    EXPECT_EQ(ShortcutSearch::words("Remap ⌘K → ⌥J"), (Words{"remap", "k", "j"}));
    EXPECT_EQ(ShortcutSearch::words("Ёлка Éclat"), (Words{"елка", "eclat"}));
    EXPECT_TRUE(ShortcutSearch::words("").empty());
}

TEST_F(ShortcutSearchKeysTest, EntriesCarryWhatTheirKindSearches) {
    // The two recorded keys at the end become the entry's two chords, in the order given. Context
    // words come from the menu text followed by the path and are not deduplicated, which is why
    // "view" is expected twice.
    auto command = ShortcutSearch::Entry::command("menu.x", "Show Clipping", true, "Show clipping (J)",
                                                  "Lightroom menu · View", {"View", "Show Clipping"},
                                                  key(38, testing::kCommand, "J"), key(38, 0, "J"));
    EXPECT_EQ(command.id, "command:menu.x");
    EXPECT_EQ(command.titleFolded, "show clipping");
    EXPECT_EQ(command.aliasWords, (std::vector<std::string>{"show", "clipping", "j"}));
    EXPECT_EQ(command.contextWords, (std::vector<std::string>{"lightroom", "menu", "view", "view", "show", "clipping"}));
    // This has to be an ASSERT, because the next check indexes the first chord and would read past
    // the end of an empty list.
    ASSERT_EQ(command.chords.size(), 2u);
    EXPECT_EQ(command.chords[0].modifiers, Modifiers{M::command});

    // The source key is recorded with the name "л", but its key code 40 decides the label "K" in
    // the title. The note supplies the alias words.
    KeyboardRemap remap = testing::remap(key(40, testing::kCommand, "л"), key(38, RecordedShortcut::kOption, "J"));
    remap.note = "Loupe";
    auto remapEntry = ShortcutSearch::Entry::remap(remap);
    EXPECT_EQ(remapEntry.id, "remap:" + remap.id.string());
    EXPECT_EQ(remapEntry.title, "Remap ⌘K → ⌥J");  // the Cyrillic key by its Latin label
    EXPECT_EQ(remapEntry.aliasWords, std::vector<std::string>{"loupe"});
    EXPECT_TRUE(remapEntry.assigned);

    // A held tool key is a chord without modifiers, and its label "W" is lowered to "w" like the
    // key of a typed query.
    auto hold = ShortcutSearch::Entry::hold("exposure", "Exposure with pointer movement", 13, "W");
    EXPECT_EQ(hold.id, "tool:exposure");
    EXPECT_EQ(hold.chords, (std::vector<ShortcutSearch::Chord>{{{}, "w"}}));

    // A role held through a modifier has text to show but no chord, so a chord comparison has
    // nothing to match here.
    auto role = ShortcutSearch::Entry::role("autoSync", "Auto Sync", "Hold to switch Auto Sync", "command");
    EXPECT_EQ(role.id, "fixed:autoSync");
    EXPECT_EQ(role.keyText, std::vector<std::string>{"⌘ command"});
    EXPECT_TRUE(role.chords.empty());

    // Kinds are told apart by their case as well as their payload.
    using Kind = ShortcutSearch::Kind;
    // Four values go in and three remain: only the repeated tool("wb") collapses, while the same
    // payload under another case stays separate.
    std::unordered_set<Kind> kinds{Kind::command("wb"), Kind::tool("wb"), Kind::fixed("wb"), Kind::tool("wb")};
    EXPECT_EQ(kinds.size(), 3u);
}

}  // namespace
}  // namespace kestrune
