#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

TEST(NativeKeyboardMenuMatchingTest, IdFormsOfTitles) {
    const std::pair<std::string, std::string> cases[] = {
        {"Undo Crop", "Undo"},
        {"Undo  Crop", "Undo"},
        {" Undo Exposure", "Undo"},
        {"Undo", "Undo"},
        {"undo crop", "undo crop"},
        {"Redo Straighten", "Redo"},
        {"Отменить Кадрирование", "Отменить"},
        {"Повторить Экспозиция", "Повторить"},
        {"Rückgängig Freistellen", "Rückgängig"},
        {"Wiederholen Belichtung", "Wiederholen"},
        {"Export…", "Export..."},
        {"Export...", "Export..."},
        {"Copy\tSettings", "Copy Settings"},
        {"Copy\u00A0Settings", "Copy Settings"},
        {"  Copy \n Settings  ", "Copy Settings"},
        {"Undone Things", "Undone Things"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(MenuTitleForm::id(input), expected) << input;
}

TEST(NativeKeyboardMenuMatchingTest, ComparisonFormsOfTitles) {
    const std::pair<std::string, std::string> cases[] = {
        {"Copy Settings…", "copysettings"},
        {"Copy Settings...", "copysettings"},
        {"copy  settings", "copysettings"},
        {"Sync Settings (No Dialog)", "syncsettingsnodialog"},
        {"Undo Crop Angle", "undo"},
        {"Rückgängig", "ruckgangig"},
        {"Toggle between Loupe and 1:1 Zoom preview", "togglebetweenloupeand11zoompreview"},
        {"...", ""},
        {"Отменить Кадрирование", "отменить"},
        {"Belichtung Ä", "belichtunga"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(MenuTitleForm::comparison(input), expected) << input;
        // A second call is served from the memo and must agree.
        EXPECT_EQ(MenuTitleForm::comparison(input), expected) << input;
    }
}

TEST(NativeKeyboardMenuMatchingTest, ConcurrentCallersAgree) {
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &results] {
            std::string last;
            for (int i = 0; i < 2000; ++i) last = MenuTitleForm::comparison("Title " + std::to_string(i % 50) + " Ä");
            results[static_cast<std::size_t>(t)] = last;
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, "title49a");
}

using testing::kCommand;
using testing::kOption;
using testing::kShift;

KeyboardCommand commandById(const std::string& id) {
    for (const auto& command : AdobeKeyboardCatalog::commands()) {
        if (command.id == id) return command;
    }
    for (const auto& command : KeyboardCommand::builtIn()) {
        if (command.id == id) return command;
    }
    throw std::out_of_range(id);
}

NativeKeyboardMenuEntry menuRow(std::vector<std::string> path, std::optional<RecordedShortcut> shortcut = std::nullopt,
                                bool enabled = true) {
    return NativeKeyboardMenuEntry{std::move(path), std::move(shortcut), enabled};
}

std::set<std::vector<std::string>> paths(const std::vector<NativeKeyboardMenuEntry>& rows) {
    std::set<std::vector<std::string>> result;
    for (const auto& entry : rows) result.insert(entry.path);
    return result;
}

TEST(NativeKeyboardMenuMatchingTest, AliasesAndTitleVariants) {
    EXPECT_EQ(NativeKeyboardMenuMatching::aliases().size(), 62u);
    EXPECT_EQ(NativeKeyboardMenuMatching::aliases().at("Edit in Photoshop"),
              (std::vector<std::string>{"Edit in Adobe Photoshop", "Edit in Adobe Photoshop 2026"}));
    KeyboardCommand print;
    print.title = "Print selected photo";
    // The alias "Print" brings the translations of "Print" with it.
    EXPECT_EQ(*NativeKeyboardMenuMatching::titles(print),
              (NativeKeyboardMenuMatching::TitleSet{"printselectedphoto", "print", "напечататьвыбранноефото",
                                                    "ausgewahltesfotodrucken", "печать", "drucken"}));
    KeyboardCommand unknown;
    unknown.title = "Something Lightroom never shows";
    EXPECT_EQ(*NativeKeyboardMenuMatching::titles(unknown), (NativeKeyboardMenuMatching::TitleSet{"somethinglightroomnevershows"}));
}

// Lightroom menus in three languages, with rows that must never count: the system menu and a
// one-part path.
std::vector<NativeKeyboardMenuEntry> menus() {
    return {
        menuRow({"Edit", "Undo Crop"}, RecordedShortcut{6, kCommand, "Z"}),
        menuRow({"Правка", "Отменить Обрезка"}, RecordedShortcut{6, kCommand, "Z"}),
        menuRow({"Bearbeiten", "Rückgängig Belichtung"}, RecordedShortcut{6, kCommand, "Z"}, false),
        menuRow({"Help", "Library Module Shortcuts"}, RecordedShortcut{44, kCommand, "/"}),
        menuRow({"Help", "Develop Module Shortcuts"}),
        menuRow({"Develop", "Sync Settings..."}, RecordedShortcut{1, kShift | kCommand, "S"}),
        menuRow({"File", "New Catalog..."}, RecordedShortcut{45, kShift | kCommand, "N"}),
        menuRow({"Photo", "Rotate Left (CCW)"}, RecordedShortcut{33, kCommand | kOption, "["}),
        menuRow({"Apple", "Create Virtual Copy"}, RecordedShortcut{39, kCommand, "'"}),
        menuRow({"Lonely"}, RecordedShortcut{96, 0, "Key 96"}),
    };
}

TEST(NativeKeyboardMenuMatchingTest, StaticAndIndexedAnswersAgree) {
    struct Case {
        const char* id;
        std::set<std::vector<std::string>> matches;
        bool conflicts;
    };
    const Case cases[] = {
        // Undo items in every language and with any step match, a disabled one too; ⌘Z never conflicts.
        {"adobe.95541a53355e4e5edc96", {{"Edit", "Undo Crop"}, {"Правка", "Отменить Обрезка"}, {"Bearbeiten", "Rückgängig Belichtung"}}, false},
        // Two shortcut rows make the command ambiguous.
        {"adobe.448d7e92bf24b3543785", {{"Help", "Library Module Shortcuts"}, {"Help", "Develop Module Shortcuts"}}, true},
        // ⇧⌘S is a reserved documented key: one match, and never a conflict.
        {"adobe.62f1e0214a3b18af0660", {}, false},
        {"adobe.4ed9179caf0fd8254345", {{"Develop", "Sync Settings..."}}, false},
        // No match, its key ⇧⌘N held by a row: conflict.
        {"adobe.4c9344101c7e1bef111a", {}, true},
        // No match, ⌘[ held only with an extra Option bit: no conflict (modifiers compared exactly).
        {"adobe.16e9ff7e796d51195689", {}, false},
        // No match; the only row with ⌘' is under the system menu and does not count.
        {"adobe.b19474df883de838d5ce", {}, false},
        // Contextual Develop tools and plug-in actions never conflict.
        {"adobe.3a2076bb62ef2f17b760", {}, false},
        {"adobe.465e12c8f989ca7930d1", {}, false},
        // F5 is held only by a one-part path, which is no Lightroom path.
        {"adobe.93401d32dafd4bb16f7b", {}, false},
    };
    const auto rows = menus();
    const NativeKeyboardMenuMatching::Index index(rows);
    EXPECT_EQ(index.size(), 8u);
    for (const auto& c : cases) {
        KeyboardCommand command = commandById(c.id);
        EXPECT_EQ(paths(NativeKeyboardMenuMatching::matches(command, rows)), c.matches) << c.id;
        EXPECT_EQ(paths(index.matches(command)), c.matches) << c.id;
        EXPECT_EQ(NativeKeyboardMenuMatching::conflicts(command, rows), c.conflicts) << c.id;
        EXPECT_EQ(index.conflicts(command), c.conflicts) << c.id;
    }
    // Static matches keep the rows' order.
    auto undo = NativeKeyboardMenuMatching::matches(commandById("adobe.95541a53355e4e5edc96"), rows);
    ASSERT_EQ(undo.size(), 3u);
    EXPECT_EQ(undo[0].path[0], "Edit");
    EXPECT_EQ(undo[2].path[0], "Bearbeiten");
}

TEST(NativeKeyboardMenuMatchingTest, MenuCommandsAndAnEmptyIndexNeverConflict) {
    KeyboardCommand menuCommand = menuRow({"File", "New Catalog..."}, RecordedShortcut{45, kShift | kCommand, "N"}).command();
    menuCommand.title = "Create a new folder in the Library module";
    EXPECT_FALSE(NativeKeyboardMenuMatching::Index(menus()).conflicts(menuCommand));
    const NativeKeyboardMenuMatching::Index empty;
    for (const auto& command : AdobeKeyboardCatalog::commands()) {
        EXPECT_TRUE(empty.matches(command).empty()) << command.id;
        EXPECT_FALSE(empty.conflicts(command)) << command.id;
    }
}

TEST(NativeKeyboardMenuMatchingTest, ShortcutChoicesOfferEachActionOnce) {
    const RecordedShortcut key{15, 0, "R"};
    const auto index = NativeKeyboardMenuMatching::Index({menuRow({"Develop", "Reset All Settings"}, RecordedShortcut{15, kShift | kCommand, "R"}),
                                                          menuRow({"Develop", "Copy Settings..."}, RecordedShortcut{8, kShift | kCommand, "C"}),
                                                          menuRow({"Photo", "Rotate Left (CCW)"}),
                                                          menuRow({"File", "Open Recent", "Travel.lrcat"}),
                                                          menuRow({"File", "New Catalog..."}, RecordedShortcut{45, kShift | kCommand, "N"})});
    KeyboardCommand menuReset = menuRow({"Develop", "Reset All Settings"}).command();
    KeyboardCommand menuCopy = menuRow({"Develop", "Copy Settings..."}).command();
    KeyboardCommand recent = menuRow({"File", "Open Recent", "Travel.lrcat"}).command();
    KeyboardCommand withoutKey = commandById("adobe.8a7c37e24cd3cfea4402");  // unavailable
    std::vector<KeyboardCommand> candidates = {
        commandById("crop"),                        // tool:crop
        commandById("adobe.3e36a3bf24e9f5a83eb5"),  // Select the Crop tool: also tool:crop
        commandById("adobe.fd4d5520605065fe3b36"),  // Copy Develop settings: menu:develop/copysettings
        menuCopy,                               // the same menu item: left out
        commandById("adobe.612260b742f09643c858"),  // Reset all settings: ⇧⌘R is reserved, so its own id
        menuReset,                              // menu:develop/resetallsettings
        commandById("autoTone"),                    // action:autoTone
        commandById("adobe.465e12c8f989ca7930d1"),  // Auto tone: the same action, left out
        commandById("widget"),                      // the application's own action: not offered
        recent,                                 // not selectable
        withoutKey,                             // unavailable
        commandById("adobe.4c9344101c7e1bef111a"),  // conflicts here (⇧⌘N held, no match)
        commandById("uprightOff"),                  // effective keys lack the asked key
    };
    auto effective = [&](const KeyboardCommand& command) {
        if (command.id == "uprightOff") return std::vector<RecordedShortcut>{RecordedShortcut{15, kCommand, "R"}};
        return std::vector<RecordedShortcut>{RecordedShortcut{15, 0, "different name"}};
    };
    std::vector<std::string> offered;
    for (const auto& command : index.shortcutChoices(key, candidates, effective)) offered.push_back(command.id);
    EXPECT_EQ(offered, (std::vector<std::string>{"crop", "adobe.fd4d5520605065fe3b36", "adobe.612260b742f09643c858",
                                                  menuReset.id, "autoTone"}));
}

}  // namespace
}  // namespace kestrune
