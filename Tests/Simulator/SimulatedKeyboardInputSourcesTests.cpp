/*
 * Drives a simulated set of keyboard layouts from two sides: sources() changes the simulated
 * system, and platform().keyboardInputSources reads the result through the platform interface. The
 * two sides select differently: select() takes an installed layout with no setEnabled() call
 * first, while selectInputSource() refuses one that is not enabled. A selection is also announced
 * as a distributed notification, which the tests count through an observer. The layout tables are
 * checked directly, without a selection.
 */
#include "Simulator/SimulatedKeyboardInputSources.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using testing::PlatformTest;

class SimulatedKeyboardInputSourcesTest : public PlatformTest {
protected:
    SimulatedKeyboardInputSources& sources() { return sim().keyboardInputSources(); }
};

TEST_F(SimulatedKeyboardInputSourcesTest, StartsOnTheUSLayout) {
    auto current = platform().keyboardInputSources.currentKeyboardSource();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->sourceID, SimulatedKeyboardInputSources::kUS);
    EXPECT_EQ(current->localizedName, "U.S.");
    EXPECT_EQ(current->isASCIICapable, true);
    ASSERT_TRUE(current->keyLayout);
    // The second argument is the keyboard type, the same 40 that keyboardType() reports below.
    EXPECT_EQ(current->keyLayout->translate(13, 40), "w");
    EXPECT_EQ(current->keyLayout->translate(56, 40), std::nullopt);  // Shift types nothing
    EXPECT_EQ(platform().keyboardInputSources.keyboardType(), 40u);
}

TEST_F(SimulatedKeyboardInputSourcesTest, SelectingPostsTheNoticeAndKeepsTheLastASCIICapableLayout) {
    // The callback writes to this counter by reference, so it is declared before the observer and
    // outlives it.
    int notices = 0;
    auto observer = platform().distributedNotifications.addObserver(
        kSelectedKeyboardInputSourceChangedNotification, nullptr, DeliveryQueue::main, [&](const Notification&) { ++notices; });

    ASSERT_TRUE(sources().select(SimulatedKeyboardInputSources::kGerman));
    // Gives the notification on the main queue its chance to arrive before the count is read.
    sim().settle();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(platform().keyboardInputSources.currentASCIICapableLayout()->sourceID, SimulatedKeyboardInputSources::kGerman);

    // Russian becomes the current source but is not ASCII-capable, so currentASCIICapableLayout()
    // stays on German, the last selected layout that is.
    ASSERT_TRUE(sources().select(SimulatedKeyboardInputSources::kRussian));
    sim().settle();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(platform().keyboardInputSources.currentKeyboardSource()->sourceID, SimulatedKeyboardInputSources::kRussian);
    EXPECT_EQ(platform().keyboardInputSources.currentASCIICapableLayout()->sourceID, SimulatedKeyboardInputSources::kGerman);

    EXPECT_FALSE(sources().select("com.example.none"));
    // Settling before the count is read means a notice wrongly posted for the unknown ID would be
    // seen.
    sim().settle();
    EXPECT_EQ(notices, 2);
}

TEST_F(SimulatedKeyboardInputSourcesTest, LookupByIdFindsInstalledSourcesThatAreNotEnabled) {
    // With French selected, the US layout is no longer the current one when it is disabled.
    // Disabling leaves it findable by ID, and only uninstalling makes the lookup come back empty.
    sources().select(SimulatedKeyboardInputSources::kFrench);
    sources().setEnabled(SimulatedKeyboardInputSources::kUS, false);
    auto found = platform().keyboardInputSources.sourcesWithID(SimulatedKeyboardInputSources::kUS);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().keyLayout->translate(0, 40), "a");
    sources().uninstall(SimulatedKeyboardInputSources::kUS);
    EXPECT_TRUE(platform().keyboardInputSources.sourcesWithID(SimulatedKeyboardInputSources::kUS).empty());
}

TEST_F(SimulatedKeyboardInputSourcesTest, LayoutTablesTypeWhatMacOSTypes) {
    // A few keys of each layout as macOS types them unshifted: letters that move, the ISO key
    // left of 1 (10), the key left of Z (50) and the keypad's decimal key (65).
    struct Layout {
        const char* name;
        TableKeyLayout::Table table;
        std::vector<std::pair<std::uint16_t, const char*>> keys;
    };
    // Keys are physical positions, so a letter can change its code: key 6 gives "z" in the U.S.
    // table and "y" in the German one, where "z" sits on key 16.
    const Layout layouts[] = {
        {"U.S.", SimulatedKeyboardInputSources::usTable(), {{6, "z"}, {10, "§"}, {50, "`"}, {65, "."}, {41, ";"}}},
        {"German", SimulatedKeyboardInputSources::germanTable(),
         {{6, "y"}, {16, "z"}, {44, "-"}, {10, "^"}, {50, "<"}, {65, ","}, {41, "ö"}, {27, "ß"}}},
        {"French", SimulatedKeyboardInputSources::frenchTable(),
         {{0, "q"}, {12, "a"}, {46, ","}, {10, "@"}, {50, "<"}, {65, ","}, {41, "m"}, {19, "é"}}},
        {"Russian", SimulatedKeyboardInputSources::russianTable(),
         {{13, "ц"}, {0, "ф"}, {10, ">"}, {50, "]"}, {65, ","}, {42, "ё"}, {47, "ю"}}},
        {"Dvorak", SimulatedKeyboardInputSources::dvorakTable(), {{1, "o"}, {44, "z"}, {12, "'"}, {65, "."}}},
    };
    for (const auto& layout : layouts) {
        for (const auto& [code, text] : layout.keys) EXPECT_EQ(layout.table.at(code), text) << layout.name << " key " << code;
    }

    // The second argument holds overrides by keyboard type: key 10 gives "§" on type 40, which has
    // no entry, and "<" on type 41. The two calls bring translations() to 2.
    TableKeyLayout layout({{10, "§"}}, {{41, {{10, "<"}}}});
    EXPECT_EQ(layout.translate(10, 40), "§");
    EXPECT_EQ(layout.translate(10, 41), "<");
    EXPECT_EQ(layout.translations(), 2u);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST_F(SimulatedKeyboardInputSourcesTest, SelectsOnlyEnabledSelectCapableSourcesAndListsThem) {
    auto& seam = platform().keyboardInputSources;
    // Asks for the list afresh at each call. A failed listing becomes an empty list here, so this
    // helper cannot tell failure from having no sources.
    auto ids = [&] {
        std::vector<std::string> list;
        auto sourcesNow = seam.enabledSelectCapableSources();
        for (const auto& source : sourcesNow.value_or(std::vector<KeyboardInputSource>{})) list.push_back(*source.sourceID);
        return list;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{SimulatedKeyboardInputSources::kUS}));
    EXPECT_FALSE(seam.selectInputSource(SimulatedKeyboardInputSources::kGerman)) << "installed, not enabled";
    sources().setEnabled(SimulatedKeyboardInputSources::kGerman, true);
    EXPECT_EQ(ids(), (std::vector<std::string>{SimulatedKeyboardInputSources::kUS, SimulatedKeyboardInputSources::kGerman}));

    int notices = 0;
    auto observer = platform().distributedNotifications.addObserver(
        kSelectedKeyboardInputSourceChangedNotification, nullptr, DeliveryQueue::main, [&](const Notification&) { ++notices; });
    EXPECT_TRUE(seam.selectInputSource(SimulatedKeyboardInputSources::kGerman));
    EXPECT_EQ(sources().selectedSourceID(), SimulatedKeyboardInputSources::kGerman);
    EXPECT_EQ(notices, 1);

    // The US layout is still enabled, but without select capability it drops out of the list and
    // is refused like an unknown ID.
    sources().setSelectCapable(SimulatedKeyboardInputSources::kUS, false);
    EXPECT_EQ(ids(), (std::vector<std::string>{SimulatedKeyboardInputSources::kGerman}));
    EXPECT_FALSE(seam.selectInputSource(SimulatedKeyboardInputSources::kUS));
    EXPECT_FALSE(seam.selectInputSource("com.example.none"));
    sources().setListFails(true);
    // Checked on the interface itself, because ids() would hide the difference between no list and
    // an empty one.
    EXPECT_FALSE(seam.enabledSelectCapableSources());
    // Of the four selectInputSource() calls, three were refused (German before it was enabled, US,
    // the unknown ID), and only the accepted one is counted.
    EXPECT_EQ(sources().selectionRequests(), 1);
}

}  // namespace
}  // namespace kestrune
