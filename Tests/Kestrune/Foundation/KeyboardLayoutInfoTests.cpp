/*
 * Drives the key-name and key-code lookups of KeyboardLayoutInfo against simulated keyboard
 * sources. A test installs or selects a source, lets the simulation settle, and then asks the
 * static functions for a key's Latin name, a moved key code, the whole map or the current source.
 * These functions share tables that are built on first use on the main thread and kept until the
 * selection changes, so the order of selecting, first use and thread decides what a test sees. Key
 * codes in the expectations are positions, and the US layout says which character a position
 * stands for.
 */
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"

#include "../Keyboard/KeyboardTestSupport.hpp"

#include <thread>

namespace kestrune {
namespace {

using testing::key;
using testing::KeyboardTest;

class KeyboardLayoutInfoTest : public KeyboardTest {
protected:
    SimulatedKeyboardInputSources& sources() { return sim().keyboardInputSources(); }
    // The ASSERT inside this void helper leaves only the helper when a selection fails; the
    // calling test runs on. The settle call comes before any lookup so that a test never queries
    // halfway through a change.
    void select(const char* sourceID) {
        ASSERT_TRUE(sources().select(sourceID));
        sim().settle();
    }
    // Installs an ASCII-capable layout of the given table and selects it.
    void selectCustom(const std::string& sourceID, TableKeyLayout::Table table,
                      std::optional<bool> asciiCapable = true, std::optional<std::string> name = "Custom") {
        // An empty asciiCapable or name models a source that lacks that property, which is
        // different from one that reports false or an empty name. The source has to be installed
        // before it can be selected by its ID.
        sources().install(KeyboardInputSource{sourceID, std::move(name), asciiCapable,
                                              std::make_shared<TableKeyLayout>(std::move(table))});
        select(sourceID.c_str());
    }
    // Only the key code matters here, so the shortcut carries no modifiers and a dummy name.
    std::uint16_t localizedCode(std::uint16_t code) { return KeyboardLayoutInfo::localized(key(code, 0, "?")).keyCode; }
};

TEST_F(KeyboardLayoutInfoTest, USLayoutNamesKeysInUpperCaseAndMapsNothing) {
    EXPECT_EQ(KeyboardLayoutInfo::latinName(0), "A");
    EXPECT_EQ(KeyboardLayoutInfo::latinName(42), "\\");
    EXPECT_EQ(KeyboardLayoutInfo::latinName(49), std::nullopt);  // Space: white space
    EXPECT_EQ(KeyboardLayoutInfo::latinName(36), std::nullopt);  // Return: a control character
    EXPECT_EQ(KeyboardLayoutInfo::latinName(10), std::nullopt);  // "§" is not ASCII
    EXPECT_EQ(KeyboardLayoutInfo::latinName(117), "\x7f");       // forward delete types DEL, code 127
    // Keys that stay where they are get no entry, so on the US layout the map is empty rather than
    // full of identity pairs.
    EXPECT_TRUE(KeyboardLayoutInfo::localizationMap().empty());
}

TEST_F(KeyboardLayoutInfoTest, QWERTZMovesDocumentedLettersToTheKeysThatTypeThem) {
    select(SimulatedKeyboardInputSources::kGerman);
    // Each pair is the US code and the code expected after the move. US key 16 stands for Y, and
    // the German layout types Y on key 6, so 16 becomes 6. A character the layout doesn't type
    // without modifiers leaves its code alone.
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {16, 6},   // Y
        {6, 16},   // Z
        {27, 44},  // "-"
        {0, 0},    // A stays
        {44, 44},  // "/" is typed by no unmodified key here: the US code stays
        {24, 24},  // "=" likewise
        {96, 96},  // F5: codes from 64 up are never moved
        {123, 123},
    };
    for (const auto& [us, expected] : cases) EXPECT_EQ(localizedCode(us), expected) << us;

    // Only the key code is replaced. The name and all modifier bits come through untouched,
    // including 0x100, which is not one of the four modifier keys.
    auto moved = KeyboardLayoutInfo::localized(key(16, RecordedShortcut::kCommand | 0x100, "Y"));
    EXPECT_EQ(moved, key(6, RecordedShortcut::kCommand | 0x100, "Y"));
    // "ß" upper-cases to "SS": the key is named by the first letter. The dead "´" has no name.
    EXPECT_EQ(KeyboardLayoutInfo::latinName(27), "S");
    EXPECT_EQ(KeyboardLayoutInfo::latinName(24), std::nullopt);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(33), std::nullopt);  // "ü"
}

TEST_F(KeyboardLayoutInfoTest, AZERTYAndDvorakMoveLettersAndPunctuation) {
    select(SimulatedKeyboardInputSources::kFrench);
    EXPECT_EQ(localizedCode(0), 12);   // A
    EXPECT_EQ(localizedCode(12), 0);   // Q
    EXPECT_EQ(localizedCode(46), 41);  // M
    // The map is applied once and never chained: 43 becomes 46 and stops there, although 46 is
    // itself moved to 41 in the line above.
    EXPECT_EQ(localizedCode(43), 46);  // ","
    EXPECT_EQ(localizedCode(18), 18);  // "1" needs Shift on AZERTY: unchanged

    // A second selection in the same test, made after the French tables were used, so these
    // results also depend on the old tables being dropped. On Dvorak a letter may land on a US
    // punctuation key: Z goes from 6 to 44, the key of "/".
    select(SimulatedKeyboardInputSources::kDvorak);
    EXPECT_EQ(localizedCode(1), 41);   // S
    EXPECT_EQ(localizedCode(6), 44);   // Z
    EXPECT_EQ(localizedCode(14), 2);   // E
}

TEST_F(KeyboardLayoutInfoTest, ACharacterOnTwoKeysBelongsToTheLowerCode) {
    // Key 40 is K on the US layout. With "k" on both 0 and 40 the lower code wins, so 40 is sent
    // as 0. For "-" the candidates are 27 and 30, and 27 wins, which leaves the key in place.
    auto table = SimulatedKeyboardInputSources::usTable();
    table[0] = "k";   // A's key types K as well as key 40
    table[40] = "k";
    table[30] = "-";  // and "-" sits on key 30 as well as key 27
    selectCustom("com.example.twice", table);
    EXPECT_EQ(localizedCode(40), 0);
    EXPECT_EQ(localizedCode(27), 27);
    EXPECT_EQ(localizedCode(0), 0);  // "A" is typed by no key 0...63 here: unchanged
}

TEST_F(KeyboardLayoutInfoTest, TableEntriesNeedOneASCIICharacterOfTheirOwn) {
    // A name is made by upper-casing what the key types and is kept only if it yields a printable
    // ASCII character. Checking just the first byte would wrongly name key 0 "E", because the
    // accent follows as a separate code point.
    auto table = SimulatedKeyboardInputSources::usTable();
    table[0] = "e\u0301";  // a letter with a combining accent is one character, not ASCII
    table[1] = "ﬁ";        // upper-cases to "FI": named by "F"
    table[2] = "";
    table[3] = "!";
    table[4] = "\x1f";
    selectCustom("com.example.marks", table);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(0), std::nullopt);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(1), "F");
    EXPECT_EQ(KeyboardLayoutInfo::latinName(2), std::nullopt);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(3), "!");
    EXPECT_EQ(KeyboardLayoutInfo::latinName(4), std::nullopt);
}

TEST_F(KeyboardLayoutInfoTest, ANonASCIISourceKeepsTheLastASCIICapableLayoutAndGetsTheNotice) {
    // German comes first on purpose. Key 6 is "Y" there but "Z" on the US layout, so the name
    // shows which ASCII-capable layout stayed in use after the switch to Russian.
    select(SimulatedKeyboardInputSources::kGerman);
    select(SimulatedKeyboardInputSources::kRussian);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(6), "Y");
    // The current source and the layout that names the keys are two different things here: this
    // reports Russian while the names still come from German. The notice follows the current
    // source.
    auto current = KeyboardLayoutInfo::current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->sourceID, SimulatedKeyboardInputSources::kRussian);
    EXPECT_FALSE(current->isASCIICapable);
    EXPECT_EQ(KeyboardLayoutInfo::recordingNotice(),
              "The keyboard layout is “Russian”. Keys are recorded by their position and shown in Latin letters.");

    select(SimulatedKeyboardInputSources::kUS);
    EXPECT_EQ(KeyboardLayoutInfo::recordingNotice(), std::nullopt);
}

TEST_F(KeyboardLayoutInfoTest, SourceWithoutTheASCIIPropertyOrNameCountsAsASCIICapable) {
    // A missing ASCII property must not trigger the notice, so it reads as capable. A missing name
    // falls back to the source ID.
    selectCustom("com.example.plain", SimulatedKeyboardInputSources::usTable(), std::nullopt, std::nullopt);
    auto current = KeyboardLayoutInfo::current();
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->isASCIICapable);
    EXPECT_EQ(current->localizedName, "com.example.plain");
    EXPECT_EQ(KeyboardLayoutInfo::recordingNotice(), std::nullopt);
}

TEST_F(KeyboardLayoutInfoTest, FirstUseOffTheMainThreadBuildsNothing) {
    select(SimulatedKeyboardInputSources::kGerman);
    std::optional<std::string> name;
    KeyboardLayoutInfo::LocalizationMap map;
    // Joining before the results are read keeps the captured variables free of a data race. The
    // worker gets empty answers instead of starting a build.
    std::thread([&] {
        name = KeyboardLayoutInfo::latinName(6);
        map = KeyboardLayoutInfo::localizationMap();
    }).join();
    EXPECT_EQ(name, std::nullopt);
    EXPECT_TRUE(map.empty());
    // Zero translations shows that neither the selection nor the worker's calls touched the
    // layout.
    EXPECT_EQ(sources().translationCount(), 0u);

    // This call on the main thread builds the tables. The same worker code then finds them ready,
    // which shows that reading from another thread is allowed and only building is not.
    EXPECT_EQ(KeyboardLayoutInfo::latinName(6), "Y");
    std::thread([&] {
        name = KeyboardLayoutInfo::latinName(6);
        map = KeyboardLayoutInfo::localizationMap();
    }).join();
    EXPECT_EQ(name, "Y");
    EXPECT_EQ(map.at(16), 6);
}

TEST_F(KeyboardLayoutInfoTest, ASelectionChangeRebuildsFromTheNewLayout) {
    // Builds the US tables first. Without this lookup the German selection would have nothing
    // stale to replace, and the test would pass even if changes were ignored.
    EXPECT_EQ(localizedCode(16), 16);
    select(SimulatedKeyboardInputSources::kGerman);
    EXPECT_EQ(localizedCode(16), 6);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(16), "Z");
    select(SimulatedKeyboardInputSources::kUS);
    EXPECT_EQ(localizedCode(16), 16);
}

TEST_F(KeyboardLayoutInfoTest, ALayoutIsTranslatedOncePerChange) {
    select(SimulatedKeyboardInputSources::kGerman);
    KeyboardLayoutInfo::prepare();
    // One translation for each of 128 key codes. The US layout is not needed for names, so it has
    // not been read yet.
    EXPECT_EQ(sources().translationCount(), 128u);
    // Called only for its side effect: the map compares the selected layout with the US one, which
    // adds another 128 translations.
    KeyboardLayoutInfo::localizationMap();
    auto afterBuild = sources().translationCount();
    EXPECT_EQ(afterBuild, 2 * 128u);  // the US layout once, for the map
    KeyboardLayoutInfo::prepare();
    // Forty lookups, with the count unchanged afterwards: names and moves are answered from the
    // kept tables.
    for (int i = 0; i < 20; ++i) {
        KeyboardLayoutInfo::latinName(static_cast<std::uint16_t>(i));
        KeyboardLayoutInfo::localized(key(static_cast<std::uint16_t>(i), 0, "?"));
    }
    EXPECT_EQ(sources().translationCount(), afterBuild);
}

TEST_F(KeyboardLayoutInfoTest, TheKeyboardTypeReachesTheLayout) {
    auto table = SimulatedKeyboardInputSources::usTable();
    // The extra table applies to keyboard type 41 only and changes key 0 from "a" to "q". If the
    // type were not handed to the layout, the name would be "A".
    sources().install(KeyboardInputSource{"com.example.typed", "Typed", true,
                                          std::make_shared<TableKeyLayout>(table, std::map<std::uint32_t, TableKeyLayout::Table>{
                                                                                      {41, {{0, "q"}}}})});
    sources().setKeyboardType(41);
    select("com.example.typed");
    EXPECT_EQ(KeyboardLayoutInfo::latinName(0), "Q");
}

TEST_F(KeyboardLayoutInfoTest, WithoutAnASCIICapableLayoutNothingIsKeptAndTheNextUseRetries) {
    select(SimulatedKeyboardInputSources::kGerman);
    sources().setEnabled(SimulatedKeyboardInputSources::kGerman, false);
    select(SimulatedKeyboardInputSources::kRussian);
    // Checks the setup itself: with German disabled and Russian selected, no ASCII-capable layout
    // may be left, or the expectations below would test nothing.
    ASSERT_FALSE(platform().keyboardInputSources.currentASCIICapableLayout());

    EXPECT_EQ(KeyboardLayoutInfo::latinName(6), std::nullopt);
    EXPECT_TRUE(KeyboardLayoutInfo::localizationMap().empty());
    EXPECT_EQ(localizedCode(16), 16);

    // The layout comes back without any selection notice: the next use on the main thread builds it.
    sources().setEnabled(SimulatedKeyboardInputSources::kGerman, true);
    // Works only because the failed build was not remembered. Had the empty tables been kept, code
    // 16 would stay 16 until the next selection change.
    EXPECT_EQ(localizedCode(16), 6);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(6), "Y");
}

TEST_F(KeyboardLayoutInfoTest, WithoutTheUSLayoutEveryKeyIsSentUnchanged) {
    sources().uninstall(SimulatedKeyboardInputSources::kUS);
    select(SimulatedKeyboardInputSources::kGerman);
    // The map needs both layouts: the US one to tell which character a code stands for, the
    // selected one to find the key that types it. Names need only the selected layout, so key 6 is
    // still "Y".
    EXPECT_TRUE(KeyboardLayoutInfo::localizationMap().empty());
    EXPECT_EQ(localizedCode(16), 16);
    EXPECT_EQ(KeyboardLayoutInfo::latinName(6), "Y");
}

}  // namespace
}  // namespace kestrune
