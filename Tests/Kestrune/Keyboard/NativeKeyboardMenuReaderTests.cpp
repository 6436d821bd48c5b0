/*
 * Drives the menu reader against a simulated Lightroom, in both of its jobs: scanning the menu bar
 * into entries and pressing one item by its path. The fixture installs the application without
 * starting it, so a test first sets the switches that bend the menus and then launches. Scans are
 * judged by their entries and by the complete flag, which is false when a limit or a slow answer
 * cuts the walk short. Presses are judged by an outcome word, a retry hint and the list of presses
 * the simulation received. One test calls the path sorting directly on entries made by hand.
 */
#include "Kestrune/Keyboard/NativeKeyboardMenuReader.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"
#include "Support/PlatformTest.hpp"

#include <algorithm>

namespace kestrune {
namespace {

using testing::PlatformTest;
using Path = std::vector<std::string>;
using testing::kCommand;
using testing::kOption;
using testing::kShift;

class NativeKeyboardMenuReaderTest : public PlatformTest {
protected:
    NativeKeyboardMenuReaderTest() {
        sim().session().setTrusted(true, false);
        FrontmostTracker::shared();
        lightroom().install("14.1", {"en", "de", "ru"});
        lightroom().setModule("develop");
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedLightroomMenus::Switches& switches() { return lightroom().menus().switches(); }
    void start(const std::string& language = "en") {
        lightroom().setAppleLanguages(std::vector<std::string>{language});
        lightroom().start(true);
    }
    NativeKeyboardMenuReader::Scan scan() { return NativeKeyboardMenuReader::scan(lightroom().pid()); }
    // Returns a pointer into the scan's own entries, so the scan has to stay in a variable while
    // the result is used. Paths are compared exactly, without folding undo titles or ellipses, and
    // null means that no entry has the path.
    static const NativeKeyboardMenuEntry* find(const NativeKeyboardMenuReader::Scan& scan, const Path& path) {
        for (const auto& entry : scan.entries) {
            if (entry.path == path) return &entry;
        }
        return nullptr;
    }
    std::string perform(const Path& path) { return NativeKeyboardMenuReader::perform(path, lightroom().pid()).outcome; }
};

TEST_F(NativeKeyboardMenuReaderTest, ScansEveryCommandItemInEachLanguage) {
    struct Case {
        const char* language;
        Path crop, resetCrop, undo;
    };
    const Case cases[] = {
        {"en", {"Tools", "Crop"}, {"Settings", "Reset Crop"}, {"Edit", "Undo Crop"}},
        {"de", {"Werkzeuge", "Freistellungsüberlagerung"}, {"Einstellungen", "Freistellung zurücksetzen"}, {"Bearbeiten", "Rückgängig Crop"}},
        {"ru", {"Инструменты", "Обрезка"}, {"Настройки", "Сбросить обрезку"}, {"Правка", "Отменить Crop"}},
    };
    for (const auto& c : cases) {
        // The language is chosen before a launch, so the application left from the previous round
        // is ended first. In the first round none is running yet.
        lightroom().quit();
        start(c.language);
        auto result = scan();
        EXPECT_TRUE(result.complete) << c.language;
        const auto* crop = find(result, c.crop);
        ASSERT_NE(crop, nullptr) << c.language;
        EXPECT_EQ(crop->shortcut, (RecordedShortcut{15, 0, "R"}));
        EXPECT_TRUE(crop->enabled);
        const auto* reset = find(result, c.resetCrop);
        ASSERT_NE(reset, nullptr) << c.language;
        EXPECT_EQ(reset->shortcut, (RecordedShortcut{15, kCommand | kOption, "R"}));
        // The entry keeps the whole title with the name of the step, although MenuTitleForm::id
        // shortens "Undo Crop" to "Undo" when titles are matched.
        EXPECT_NE(find(result, c.undo), nullptr) << c.language;
        // Never recorded: the system menu, the system's Edit and Window items, the catalog window,
        // feedback and account items, and items that open a submenu.
        for (const auto& entry : result.entries) {
            const std::string joined = entry.path.front() + "/" + entry.path.back();
            EXPECT_NE(entry.path.front(), "Apple") << joined;
            EXPECT_NE(entry.path.front(), "\uF8FF") << joined;
            EXPECT_EQ(entry.path.back().find(".lrcat - "), std::string::npos) << joined;
            EXPECT_TRUE(NativeKeyboardMenuEntry::isLightroomPath(entry.path)) << joined;
        }
        // A path of three parts is an item one submenu down. The sum is 2 + 2 + 3 + 4 + 4 = 15,
        // and the items that open those submenus add nothing to it. A change to the simulated
        // submenus needs a new count here.
        EXPECT_EQ(std::count_if(result.entries.begin(), result.entries.end(),
                                [](const NativeKeyboardMenuEntry& entry) { return entry.path.size() == 3; }),
                  15)
            << c.language
            << ": Open Recent's two catalogs, Edit In's two items, Set Flag's three and the four Tool Overlay modes under "
               "Tools and under View";
    }
}

TEST_F(NativeKeyboardMenuReaderTest, KeyEquivalentsFollowTheModifierTable) {
    start();
    auto result = scan();
    // The number after a row is the raw modifier value of the menu item. Command is implied unless
    // 8 is set, 1 adds Shift and 2 adds Option: 0 gives Command alone, 3 = 1 + 2 gives Shift,
    // Option and Command, and 9 = 8 + 1 gives Shift alone. A key without a character is named
    // after its code, as in "Key 48".
    const std::pair<Path, std::optional<RecordedShortcut>> cases[] = {
        {{"Lightroom Classic", "Preferences..."}, RecordedShortcut{43, kCommand, ","}},                          // 0
        {{"Develop", "New Preset..."}, RecordedShortcut{45, kCommand | kShift, "N"}},                            // 1
        {{"Lightroom Classic", "Catalog Settings..."}, RecordedShortcut{43, kCommand | kOption, ","}},          // 2
        {{"File", "Export with Previous"}, RecordedShortcut{14, kCommand | kShift | kOption, "E"}},              // 3
        {{"Photo", "Set Flag", "Flagged"}, RecordedShortcut{35, 0, "P"}},                                        // 8
        {{"View", "Toggle All Panels"}, RecordedShortcut{48, kShift, "Key 48"}},                                 // 9, no character
        {{"View", "Hide Side Panels"}, RecordedShortcut{48, 0, "Key 48"}},
        {{"Help", "Lightroom Classic Help"}, RecordedShortcut{122, 0, "Key 122"}},
        {{"Tools", "Red Eye"}, std::nullopt},
        {{"Window", "Zoom"}, std::nullopt},
    };
    for (const auto& [path, shortcut] : cases) {
        const auto* entry = find(result, path);
        // The item must be present even where no shortcut is expected, so that a lost row cannot
        // pass for a missing key equivalent.
        ASSERT_NE(entry, nullptr) << path.back();
        EXPECT_EQ(entry->shortcut, shortcut) << path.back();
    }
}

TEST_F(NativeKeyboardMenuReaderTest, AttributesOfTheWrongKindCountAsEmpty) {
    // Each switch spoils one attribute of one item, which keeps the effects below apart. The scan
    // still counts as complete, because a bad answer for a single attribute does not cut the walk
    // short.
    switches().wrongKinds = {"Develop/Auto Tone"};
    switches().virtualKeyOutOfRange = {"Develop/New Snapshot..."};
    switches().enabledUnreadable = {"Tools/Remove"};
    switches().disabled = {"Tools/Masking"};
    start();
    auto result = scan();
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(find(result, {"Develop", "Auto Tone"}), nullptr) << "a title that is no text counts as empty";
    const auto* snapshot = find(result, {"Develop", "New Snapshot..."});
    ASSERT_NE(snapshot, nullptr);
    EXPECT_FALSE(snapshot->shortcut) << "a virtual key outside 0...65535 gives no shortcut, never a wrapped code";
    // An enabled state that cannot be read is recorded as disabled, just like an item that really
    // is disabled.
    EXPECT_FALSE(find(result, {"Tools", "Remove"})->enabled);
    EXPECT_FALSE(find(result, {"Tools", "Masking"})->enabled);
    EXPECT_TRUE(find(result, {"Tools", "Crop"})->enabled);
}

TEST_F(NativeKeyboardMenuReaderTest, LimitsCutAScanShortButKeepWhatWasFound) {
    struct Case {
        int items, depth;
        bool complete, bottomFound;
    };
    // Each row strains one limit. Filler menus nested 5 deep are read to the end and 6 deep are
    // not; 4800 extra items still fit and 5100 do not. The 4800 row has no nested filler, so it is
    // complete and yet has no "Bottom" entry.
    const Case cases[] = {{0, 5, true, true}, {0, 6, false, false}, {5100, 0, false, false}, {4800, 0, true, false}};
    for (const auto& c : cases) {
        lightroom().quit();
        // Both values are set in every round, so nothing carries over from the row before.
        switches().fillerItems = c.items;
        switches().fillerDepth = c.depth;
        start();
        auto result = scan();
        EXPECT_EQ(result.complete, c.complete) << c.items << "/" << c.depth;
        EXPECT_FALSE(result.entries.empty());
        bool bottom = std::any_of(result.entries.begin(), result.entries.end(),
                                  [](const NativeKeyboardMenuEntry& entry) { return entry.path.back() == "Bottom"; });
        EXPECT_EQ(bottom, c.bottomFound) << c.items << "/" << c.depth;
    }
}

// A menu that lists itself, and the menu bar item above it, among its items is walked once: the
// scan stays complete, finds the same entries and costs what the plain menus cost.
TEST_F(NativeKeyboardMenuReaderTest, AMenuListedBelowItselfIsScannedOnce) {
    start();
    auto& accessibility = sim().accessibility();
    // Counting starts after the launch, so plainMessages is the cost of one scan alone.
    accessibility.resetCounters();
    const auto plain = scan();
    const int plainMessages = accessibility.messageCount();
    ASSERT_TRUE(plain.complete);

    // Appending the menu and its parent to the menu's own children makes two cycles. A walk that
    // did not remember visited elements would go round until a limit stopped it, and complete
    // would then be false.
    const auto menu = lightroom().menus().item(SimulatedLightroom::kSyncSettingsMenuItem)->parent();
    auto items = menu->children();
    items.push_back(menu);
    items.push_back(menu->parent());
    menu->setNodes(AXAttribute::children, items);
    accessibility.resetCounters();
    const auto looped = scan();
    EXPECT_TRUE(looped.complete);
    EXPECT_EQ(looped.entries, plain.entries);
    // The allowance of four messages is for looking at the two added children, not for walking
    // their contents again.
    EXPECT_LE(accessibility.messageCount(), plainMessages + 4);
}

TEST_F(NativeKeyboardMenuReaderTest, NoMenuBarOrNoAnswerGivesAnEmptyIncompleteScan) {
    switches().noMenuBar = true;
    start();
    auto result = scan();
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(result.entries.empty());
    // Without a menu bar the press reports that the menu is unavailable, which differs from the
    // "item-unavailable" of a path not found in a readable menu.
    EXPECT_EQ(perform({"Tools", "Crop"}), "menu-unavailable");

    // Lightroom is already running here, so the menus are rebuilt to bring the menu bar back.
    switches().noMenuBar = false;
    lightroom().menus().rebuild();
    lightroom().setLatency(0.02);  // past the 0.015 s a read may take
    EXPECT_FALSE(scan().complete);
    // With answers at 0.001 s, well below the limit, the next scan is complete again: an earlier
    // timeout leaves no lasting failure behind.
    lightroom().setLatency(0.001);
    EXPECT_TRUE(scan().complete);
}

TEST_F(NativeKeyboardMenuReaderTest, EntriesAreOrderedByComposedScalarsWithAPrefixFirst) {
    std::vector<NativeKeyboardMenuEntry> entries = {
        {{"a", "x"}, std::nullopt, true},    {{"A\u0301", "b"}, std::nullopt, true}, {{"\u00C1", "a"}, std::nullopt, true},
        {{"Z", "y"}, std::nullopt, true},    {{"Z"}, std::nullopt, true},            {{"Z", "y"}, std::nullopt, false},
    };
    NativeKeyboardMenuReader::sortByPath(entries);
    std::vector<std::pair<Path, bool>> order;
    for (const auto& entry : entries) order.emplace_back(entry.path, entry.enabled);
    // "Z" (U+005A) comes before "a" (U+0061), and that before U+00C1. The two equal "Z", "y" paths
    // keep their input order, and sorting leaves the spelling of each path as it was.
    EXPECT_EQ(order, (std::vector<std::pair<Path, bool>>{{{"Z"}, true},
                                                         {{"Z", "y"}, true},
                                                         {{"Z", "y"}, false},
                                                         {{"a", "x"}, true},
                                                         {{"\u00C1", "a"}, true},
                                                         {{"A\u0301", "b"}, true}}));
}

TEST_F(NativeKeyboardMenuReaderTest, PressOutcomes) {
    switches().duplicated = {"Develop/Auto Tone"};
    switches().disabled = {"Tools/Masking"};
    switches().enabledUnreadable = {"Tools/Remove"};
    switches().pressFails = {"Develop/New Snapshot..."};
    start();
    struct Case {
        Path path;
        std::string outcome;
        bool retryable;
    };
    // The retry hint is set where the item is missing, disabled or has an unreadable state. It is
    // not set for two items with the same path or for a press that failed.
    const Case cases[] = {
        {{"Tools", "Crop"}, "ok", false},
        {{"Edit", "Undo Exposure"}, "ok", false},  // a stored undo path finds today's undo item
        {{"File", "Export\u2026"}, "ok", false},   // the ellipsis either way
        {{"Tools", "Nothing"}, "item-unavailable", true},
        {{"Nowhere", "Crop"}, "item-unavailable", true},
        {{"Develop", "Auto Tone"}, "ambiguous-item", false},
        {{"Tools", "Remove"}, "enabled-unavailable", true},
        {{"Tools", "Masking"}, "disabled", true},
        {{"Develop", "New Snapshot..."}, "press-failed", false},
    };
    for (const auto& c : cases) {
        auto result = NativeKeyboardMenuReader::perform(c.path, lightroom().pid());
        EXPECT_EQ(result, (NativeKeyboardMenuReader::PressResult{c.outcome, c.retryable})) << c.path.back();
    }
    EXPECT_EQ(lightroom().tool(), "crop");
    // Only the three "ok" rows reach the menus, and they are listed under the titles of the items
    // pressed: the stored "Undo Exposure" arrives as "Undo Crop".
    EXPECT_EQ(lightroom().menus().presses(),
              (std::vector<Path>{{"Tools", "Crop"}, {"Edit", "Undo Crop"}, {"File", "Export..."}}));

    // Crop was pressed with success above, so the focus alone causes the refusals that follow. A
    // text field blocks the press, while a focus whose role cannot be read gives a different
    // outcome that may be retried.
    lightroom().setFocus(LightroomFocus::textField);
    EXPECT_EQ(perform({"Tools", "Crop"}), "focus-blocked");
    lightroom().setFocus(LightroomFocus::unreadableRole);
    EXPECT_EQ(NativeKeyboardMenuReader::perform({"Tools", "Crop"}, lightroom().pid()),
              (NativeKeyboardMenuReader::PressResult{"focus-unavailable", true}));
    // The focus goes back to the canvas first, so that the application in front is the only thing
    // left to refuse the press.
    lightroom().setFocus(LightroomFocus::canvas);
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    EXPECT_EQ(perform({"Tools", "Crop"}), "foreground");
    EXPECT_EQ(lightroom().menus().presses().size(), 3u) << "nothing pressed while Lightroom is not in front";
}

}  // namespace
}  // namespace kestrune
