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
    EXPECT_EQ(current->keyLayout->translate(13, 40), "w");
    EXPECT_EQ(current->keyLayout->translate(56, 40), std::nullopt);  // Shift types nothing
    EXPECT_EQ(platform().keyboardInputSources.keyboardType(), 40u);
}

TEST_F(SimulatedKeyboardInputSourcesTest, SelectingPostsTheNoticeAndKeepsTheLastASCIICapableLayout) {
    int notices = 0;
    auto observer = platform().distributedNotifications.addObserver(
        kSelectedKeyboardInputSourceChangedNotification, nullptr, DeliveryQueue::main, [&](const Notification&) { ++notices; });

    ASSERT_TRUE(sources().select(SimulatedKeyboardInputSources::kGerman));
    sim().settle();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(platform().keyboardInputSources.currentASCIICapableLayout()->sourceID, SimulatedKeyboardInputSources::kGerman);

    ASSERT_TRUE(sources().select(SimulatedKeyboardInputSources::kRussian));
    sim().settle();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(platform().keyboardInputSources.currentKeyboardSource()->sourceID, SimulatedKeyboardInputSources::kRussian);
    EXPECT_EQ(platform().keyboardInputSources.currentASCIICapableLayout()->sourceID, SimulatedKeyboardInputSources::kGerman);

    EXPECT_FALSE(sources().select("com.example.none"));
    sim().settle();
    EXPECT_EQ(notices, 2);
}

TEST_F(SimulatedKeyboardInputSourcesTest, LookupByIdFindsInstalledSourcesThatAreNotEnabled) {
    sources().select(SimulatedKeyboardInputSources::kFrench);
    sources().setEnabled(SimulatedKeyboardInputSources::kUS, false);
    auto found = platform().keyboardInputSources.sourcesWithID(SimulatedKeyboardInputSources::kUS);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().keyLayout->translate(0, 40), "a");
    sources().uninstall(SimulatedKeyboardInputSources::kUS);
    EXPECT_TRUE(platform().keyboardInputSources.sourcesWithID(SimulatedKeyboardInputSources::kUS).empty());
}

TEST_F(SimulatedKeyboardInputSourcesTest, LayoutTablesPlaceTheirLettersAndSymbols) {
    struct Case {
        TableKeyLayout::Table table;
        std::uint16_t code;
        const char* text;
    };
    const Case cases[] = {
        {SimulatedKeyboardInputSources::usTable(), 6, "z"},
        {SimulatedKeyboardInputSources::germanTable(), 6, "y"},
        {SimulatedKeyboardInputSources::germanTable(), 16, "z"},
        {SimulatedKeyboardInputSources::germanTable(), 44, "-"},
        {SimulatedKeyboardInputSources::frenchTable(), 0, "q"},
        {SimulatedKeyboardInputSources::frenchTable(), 12, "a"},
        {SimulatedKeyboardInputSources::frenchTable(), 46, ","},
        {SimulatedKeyboardInputSources::russianTable(), 13, "ц"},
        {SimulatedKeyboardInputSources::dvorakTable(), 1, "o"},
        {SimulatedKeyboardInputSources::dvorakTable(), 44, "z"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.at(c.code), c.text) << c.code;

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

    sources().setSelectCapable(SimulatedKeyboardInputSources::kUS, false);
    EXPECT_EQ(ids(), (std::vector<std::string>{SimulatedKeyboardInputSources::kGerman}));
    EXPECT_FALSE(seam.selectInputSource(SimulatedKeyboardInputSources::kUS));
    EXPECT_FALSE(seam.selectInputSource("com.example.none"));
    sources().setListFails(true);
    EXPECT_FALSE(seam.enabledSelectCapableSources());
    EXPECT_EQ(sources().selectionRequests(), 1);
}

}  // namespace
}  // namespace kestrune
