/*
 * Checks how a recorded shortcut is shown, compared and stored. A label is built from the modifier
 * glyphs and a display name, which comes from a fixed name for special keys, the recorded name, or
 * the Latin letter of the same key on the current layout. Plain tests run without a platform and
 * so without layout tables; the fixture at the end supplies them, and there the thread of the
 * first call matters. The JSON tests hold both decoding routes to the same strict field rules.
 */
#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include "../Keyboard/KeyboardTestSupport.hpp"

#include <nlohmann/json.hpp>

#include <thread>

namespace kestrune {
namespace {

using testing::KeyboardTest;
using testing::key;

TEST(RecordedShortcutTest, LabelsShowModifierGlyphsInFixedOrderThenTheKeyName) {
    // 0x1E0000 is all four modifier bits: 0x20000 + 0x40000 + 0x80000 + 0x100000. For special keys
    // the code decides and the recorded name is ignored, so key 49 shows "Space" whatever was
    // stored. Ordinary keys show the recorded name.
    const std::pair<RecordedShortcut, std::string> cases[] = {
        {key(40, 0x1E0000, "K"), "⌃⌥⇧⌘K"},
        {key(40, RecordedShortcut::kCommand | RecordedShortcut::kShift, "K"), "⇧⌘K"},
        {key(49, 0, "whatever"), "Space"},
        {key(36, RecordedShortcut::kCommand, "X"), "⌘↩"},
        {key(0, 0, "A"), "A"},
        {key(0, 0, ""), ""},
        // Bits beyond the four modifier keys show nothing.
        {key(13, RecordedShortcut::kCommand | 0x800000 | 0x100, "W"), "⌘W"},
        {key(53, 0, "Escape"), "Esc"},
        {key(117, 0, "?"), "⌦"},
        {key(90, 0, "?"), "F20"},
        {key(64, 0, "?"), "F17"},
        {key(122, 0, "?"), "F1"},
        {key(111, 0, "?"), "F12"},
    };
    for (const auto& [shortcut, label] : cases) EXPECT_EQ(shortcut.label(), label) << shortcut.keyName;
}

TEST(RecordedShortcutTest, NonASCIINameWithoutLayoutTablesStaysAsRecorded) {
    // No platform installed: no layout tables, so the recorded name is all there is.
    EXPECT_EQ(RecordedShortcut::displayName(13, "Ц"), "Ц");
    EXPECT_EQ(RecordedShortcut::displayName(13, "W"), "W");
    EXPECT_EQ(RecordedShortcut::displayName(13, "\r\n"), "\r\n");
}

TEST(RecordedShortcutTest, EqualityComparesNameAndEveryModifierBit) {
    EXPECT_NE(key(13, 0x100000, "W"), key(13, 0x100000, "w"));
    // Equality is exact, so a bit that no label shows, such as 0x100, still makes two shortcuts
    // differ.
    EXPECT_NE(key(13, 0x100000, "W"), key(13, 0x100100, "W"));
    EXPECT_EQ(key(13, 0x100000, "W"), key(13, 0x100000, "W"));
    // Reduces 0x1E0100 to 0x1E0000. Comparing by modifier keys alone needs this step first.
    EXPECT_EQ(key(13, 0x1E0100, "W").withModifierKeysOnly(), key(13, 0x1E0000, "W"));
}

TEST(RecordedShortcutTest, EncodesTheThreeKeysAndReadsThemInAnyOrder) {
    auto json = key(13, 1048576, "W").toJson();
    EXPECT_EQ(json, nlohmann::json::parse(R"({"keyCode":13,"modifiers":1048576,"keyName":"W"})"));
    // The unknown field "x" is ignored, so data with extra fields stays readable.
    auto read = RecordedShortcut::fromJson(nlohmann::json::parse(R"({"keyName":"W","modifiers":1048576,"keyCode":13,"x":1})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, key(13, 1048576, "W"));
    // The largest values both fields accept. 18446744073709551615 is 2^64 - 1, which a signed
    // integer can't hold and a double would round, so the modifiers must be read as unsigned
    // 64-bit. An empty name is valid.
    auto wide = RecordedShortcut::fromJson(nlohmann::json::parse(R"({"keyCode":65535,"modifiers":18446744073709551615,"keyName":""})"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->modifiers, 18446744073709551615ULL);
}

TEST(RecordedShortcutTest, DecodingRefusesMissingWrongOrOutOfRangeFields) {
    // Each row would slip through a careless conversion or lookup. Narrowed to 16 bits, 65536
    // would become key 0 and 70000 key 4464; 40.5 would be cut to 40, and true would turn into 1.
    const char* cases[] = {
        R"({"keyCode":70000,"modifiers":0,"keyName":"K"})",
        R"({"keyCode":65536,"modifiers":0,"keyName":"K"})",
        R"({"keyCode":-1,"modifiers":0,"keyName":"K"})",
        R"({"keyCode":40,"modifiers":-1,"keyName":"K"})",
        R"({"keyCode":40,"modifiers":0})",
        R"({"modifiers":0,"keyName":"K"})",
        R"({"keyCode":40,"keyName":"K"})",
        R"({"keyCode":"40","modifiers":0,"keyName":"K"})",
        R"({"keyCode":40.5,"modifiers":0,"keyName":"K"})",
        R"({"keyCode":40,"modifiers":0.5,"keyName":"K"})",
        R"({"keyCode":true,"modifiers":0,"keyName":"K"})",
        R"({"keyCode":40,"modifiers":0,"keyName":7})",
        R"({"keyCode":40,"modifiers":0,"keyName":null})",
        R"([40,0,"K"])",
    };
    for (const char* text : cases) {
        auto json = nlohmann::json::parse(text);
        // The two routes report the same failure differently: fromJson returns an empty result,
        // while get throws an exception of the JSON library that its callers can catch by that
        // base type.
        EXPECT_FALSE(RecordedShortcut::fromJson(json)) << text;
        EXPECT_THROW(json.get<RecordedShortcut>(), nlohmann::json::exception) << text;
    }
}

// Adds a platform with keyboard sources, which the plain tests above lack; only with it can a
// non-ASCII name be replaced.
class RecordedShortcutLayoutTest : public KeyboardTest {};

TEST_F(RecordedShortcutLayoutTest, NonASCIINameShowsTheLatinLetterOfTheSameKey) {
    sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kRussian);
    // Russian types no ASCII; the ASCII-capable layout in use is still U.S.
    EXPECT_EQ(key(13, RecordedShortcut::kCommand, "Ц").label(), "⌘W");
    EXPECT_EQ(RecordedShortcut::displayName(6, "Я"), "Z");
    // An ASCII name is shown as recorded, whatever the layout says.
    EXPECT_EQ(RecordedShortcut::displayName(6, "Y"), "Y");
    // A key the layout gives no character: the recorded name stays.
    EXPECT_EQ(RecordedShortcut::displayName(55, "Ж"), "Ж");
}

TEST_F(RecordedShortcutLayoutTest, OffTheMainThreadBeforeTablesExistTheNameStays) {
    std::string shown;
    // Must run before any lookup on the main thread. Once the tables exist a worker could read
    // them, and the recorded name would no longer be shown.
    std::thread([&] { shown = RecordedShortcut::displayName(13, "Ц"); }).join();
    EXPECT_EQ(shown, "Ц");
    // The same call on the main thread builds the tables and finds the letter.
    EXPECT_EQ(RecordedShortcut::displayName(13, "Ц"), "W");
}

}  // namespace
}  // namespace kestrune
