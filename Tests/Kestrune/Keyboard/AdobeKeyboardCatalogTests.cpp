/*
 * Pins the contents of the table that `AdobeKeyboardCatalog::commands()` returns, so an accidental
 * change to a row, its order or its key shows up as a failure. The tests walk the same shared
 * vector through `adobeRows()`, first checking rules that hold for every row and then exact totals
 * and single rows. Positions matter as well as contents: the category test reads the table as
 * consecutive runs and advances one index through them. The last test moves on to
 * `KeyboardShortcutCatalog::groups()` and checks which rows are put together there.
 */
#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Simulator/SimulatedKeyboardInputSources.hpp"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace kestrune {
namespace {

// Returns a reference, not a copy. `adobeRow` takes `begin()` and `end()` from separate calls,
// which form a valid range only while each call yields the same vector.
const std::vector<KeyboardCommand>& adobeRows() { return AdobeKeyboardCatalog::commands(); }

// Searches linearly and throws `std::out_of_range` carrying the id when no row has it, so a
// missing row fails the calling test with its id instead of dereferencing `end()`.
const KeyboardCommand& adobeRow(const std::string& id) {
    auto found = std::find_if(adobeRows().begin(), adobeRows().end(), [&](const KeyboardCommand& c) { return c.id == id; });
    if (found == adobeRows().end()) throw std::out_of_range(id);
    return *found;
}

// Counts Unicode code points, not bytes. An em dash takes three bytes in UTF-8 but counts as one
// here, so the title limit does not depend on the encoding.
std::size_t characters(const std::string& text) { return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(text).countChar32()); }

TEST(AdobeKeyboardCatalogTest, RowCountIdsAndFixedFields) {
    ASSERT_EQ(adobeRows().size(), 388u);
    std::set<std::string> ids;
    for (const auto& command : adobeRows()) {
        // 26 is the six characters of `adobe.` plus 20 hexadecimal digits.
        EXPECT_EQ(command.id.size(), 26u) << command.id;
        EXPECT_EQ(command.id.rfind("adobe.", 0), 0u) << command.id;
        // Starts after the six-character prefix and accepts lower-case digits only; `A` to `F`
        // fail. The cast matters because `std::isdigit` is undefined for negative `char` values.
        EXPECT_TRUE(std::all_of(command.id.begin() + 6, command.id.end(),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }))
            << command.id;
        // `insert` reports false in `second` when the id is already in the set, which is how a
        // duplicate is caught.
        EXPECT_TRUE(ids.insert(command.id).second) << "repeated id " << command.id;
        EXPECT_FALSE(command.native);
        EXPECT_FALSE(command.menuPath);
        EXPECT_FALSE(command.title.empty());
        EXPECT_LE(characters(command.title), 95u) << command.title;
    }
    EXPECT_EQ(&AdobeKeyboardCatalog::commands(), &adobeRows());  // built once, shared
}

TEST(AdobeKeyboardCatalogTest, KeysReasonsToolsAndModules) {
    const std::vector<std::string> moduleOrder = {"library", "develop", "map", "book", "slideshow", "print", "web"};
    std::map<std::string, int> reasons;
    std::map<std::string, int> tools;
    std::map<std::string, std::uint16_t> codeOfName;
    int withKey = 0;
    const auto us = SimulatedKeyboardInputSources::usTable();
    for (const auto& command : adobeRows()) {
        // The two flags must differ, so a row has either a documented key or a reason for lacking
        // one, never both and never neither.
        EXPECT_NE(command.documentedShortcut.has_value(), command.unavailableReason.has_value()) << command.title;
        if (command.unavailableReason) ++reasons[*command.unavailableReason];
        if (command.requiredTool) ++tools[*command.requiredTool];
        // Positions are counted from 1 so that the first module of a row passes the comparison
        // with 0. The strict comparison then rejects a repeated module as well as a wrong order:
        // slideshow, print, web gives 5, 6, 7.
        std::size_t last = 0;
        for (const auto& module : command.modules) {
            auto position = std::find(moduleOrder.begin(), moduleOrder.end(), module);
            // Has to stop the test, because a position computed from `end()` would look like a
            // valid eighth module.
            ASSERT_NE(position, moduleOrder.end()) << command.title << ": " << module;
            auto index = static_cast<std::size_t>(position - moduleOrder.begin()) + 1;
            EXPECT_GT(index, last) << command.title;
            last = index;
        }
        // Rows without a key leave only here, after their reason, tool and modules have been
        // checked and counted.
        if (!command.documentedShortcut) continue;
        ++withKey;
        const auto& key = *command.documentedShortcut;
        // The mask covers bits 17 to 20. A key with any other modifier bit set leaves a nonzero
        // remainder and fails.
        EXPECT_EQ(key.modifiers & ~std::uint64_t{0x1E0000}, 0u) << command.title;
        // `emplace` keeps the first code seen for a name and returns that entry on later rows, so
        // the next check fails when one name appears with two key codes.
        auto [known, inserted] = codeOfName.emplace(key.keyName, key.keyCode);
        EXPECT_EQ(known->second, key.keyCode) << key.keyName;
        // One-character names are what the key types on the US layout.
        if (key.keyName.size() == 1) {
            // Guards the `at` call below, which would throw for a code that the US table lacks.
            ASSERT_TRUE(us.count(key.keyCode)) << key.keyName;
            // Names are in upper case, so the typed character is raised before comparing; digits
            // and punctuation pass through `toupper` unchanged. A key named R with code 15 needs
            // the table to give r or R for 15.
            EXPECT_EQ(std::string(1, static_cast<char>(std::toupper(us.at(key.keyCode)[0]))), key.keyName) << command.title;
        }
    }
    // Together with the 14 + 1 rows that carry a reason, this accounts for all 388 rows.
    EXPECT_EQ(withKey, 373);
    EXPECT_EQ(reasons, (std::map<std::string, int>{{"Mouse gesture", 14}, {"No keyboard shortcut for this action on macOS", 1}}));
    // Rows with no required tool are not counted, so these 17 are the only ones tied to a tool.
    EXPECT_EQ(tools, (std::map<std::string, int>{{"crop", 6}, {"masking", 10}, {"dust", 1}}));
    EXPECT_EQ(codeOfName.size(), 68u);
    // The names of keys that type no character.
    const std::map<std::string, std::uint16_t> named = {
        {"Return", 36},    {"Tab", 48},        {"Spacebar", 49},   {"Delete", 51},      {"Esc", 53},
        {"F5", 96},        {"F6", 97},         {"F7", 98},         {"F8", 100},         {"F11", 103},
        {"F12", 111},      {"Home", 115},      {"Page Up", 116},   {"End", 119},        {"F2", 120},
        {"Page Down", 121}, {"F1", 122},       {"Left Arrow", 123}, {"Right Arrow", 124}, {"Down Arrow", 125},
        {"Up Arrow", 126},
    };
    for (const auto& [name, code] : named) {
        ASSERT_TRUE(codeOfName.count(name)) << name;
        EXPECT_EQ(codeOfName.at(name), code) << name;
    }
}

TEST(AdobeKeyboardCatalogTest, CategoriesStandInOrderWithTheirCountsAndModules) {
    using Modules = std::vector<std::string>;
    // One run of consecutive rows: the category name they share, how many there are, and the
    // module list expected on each of them.
    struct Category {
        const char* name;
        int rows;
        Modules modules;
    };
    // The order is part of the check, and the row counts add up to 388. Adding a row to the
    // catalog means raising the count of its category here and the total in the first test.
    const std::vector<Category> categories = {
        {"Keys for working with panels", 35, {}},
        {"Keys for navigating modules", 10, {}},
        {"Keys for working in the Book module", 15, {"book"}},
        {"Keys for changing views and screen modes", 21, {}},
        {"Keys for using a secondary window", 11, {}},
        {"Keys for managing photos and catalogs", 35, {}},
        {"Keys for comparing photos in the Library module", 41, {"library"}},
        {"Keys for rating and filtering photos", 36, {"library", "develop"}},
        {"Keys for working with collections", 7, {"library"}},
        {"Keys for working with metadata and keywords in the Library module", 24, {"library"}},
        {"Keys for working in the Develop module", 88, {"develop"}},
        {"Keys for working in the Slideshow module", 19, {"slideshow"}},
        {"Keys for working in the Print module", 21, {"print"}},
        {"Keys for working in the Map module", 13, {"map"}},
        {"Keys for working in the Web module", 8, {"web"}},
        {"Keys for using Help", 4, {}},
    };
    std::size_t index = 0;
    std::map<Modules, int> panelModules;
    for (const auto& category : categories) {
        for (int i = 0; i < category.rows; ++i, ++index) {
            // Ends the test before reading past the table if the counts above add up to more than
            // it holds.
            ASSERT_LT(index, adobeRows().size());
            const auto& command = adobeRows()[index];
            EXPECT_EQ(command.category, category.name) << command.title;
            // The 35 rows of the first category do not share one module list, so they are tallied
            // by list and compared after the loop. The empty list given for that category above is
            // therefore not compared with anything.
            if (index < 35) {
                ++panelModules[command.modules];
            } else {
                EXPECT_EQ(command.modules, category.modules) << command.title;
            }
        }
    }
    // Catches rows left over at the end of the table, which the loop alone would not visit.
    EXPECT_EQ(index, adobeRows().size());
    // 18 + 10 + 7 makes up the 35 rows of the first category.
    EXPECT_EQ(panelModules, (std::map<Modules, int>{{{}, 18}, {{"library", "develop"}, 10}, {{"slideshow", "print", "web"}, 7}}));
}

// Ties fixed ids to their rows, so a changed id fails here even if the row itself is still in the
// table.
TEST(AdobeKeyboardCatalogTest, RowsOtherPartsNameById) {
    const auto& reset = adobeRow("adobe.13fd19e282cf4b2c4568");
    EXPECT_EQ(reset.title, "Reset crop");
    EXPECT_EQ(reset.category, "Keys for working in the Develop module");
    EXPECT_EQ(reset.documentedShortcut, (RecordedShortcut{15, 0x180000, "R"}));
    EXPECT_EQ(reset.modules, (std::vector<std::string>{"develop"}));
    EXPECT_FALSE(reset.requiredTool);

    const auto& solo = adobeRow("adobe.8a7c37e24cd3cfea4402");
    EXPECT_EQ(solo.title, "Toggle solo mode");
    EXPECT_EQ(solo.unavailableReason, "Mouse gesture");
    EXPECT_TRUE(solo.modules.empty());
    EXPECT_EQ(adobeRow("adobe.153cc2ad53071fd59c75").unavailableReason, "No keyboard shortcut for this action on macOS");

    EXPECT_EQ(adobeRow("adobe.0cd44b99a63c7690859c").title, "Open/close left panels, top to bottom — 0");
    EXPECT_EQ(adobeRow("adobe.0cd44b99a63c7690859c").documentedShortcut, (RecordedShortcut{29, 0x140000, "0"}));
    // This row and the next share key code 42 and the name; only the modifiers tell them apart.
    EXPECT_EQ(adobeRow("adobe.48d3b0b2b6681c3ff7d8").documentedShortcut, (RecordedShortcut{42, 0x20000, "\\"}));
    EXPECT_EQ(adobeRow("adobe.2a705db1ce0bdc2bfc9d").documentedShortcut, (RecordedShortcut{42, 0, "\\"}));
    EXPECT_EQ(adobeRow("adobe.5838906b01a927749225").title, "Toggle 'Use Generative AI'");

    // Only the presence of these ids is checked: `adobeRow` throws when one is gone.
    for (const char* id : {"adobe.3a2076bb62ef2f17b760", "adobe.e02d9f0cef667d0f8311", "adobe.4c9588641e3a346703da",
                           "adobe.06e1b9706dd5a2f266c4", "adobe.6c1a1a4211bcd1e2c53e", "adobe.bf31d6a72e704118da52",
                           "adobe.3e36a3bf24e9f5a83eb5", "adobe.9fd49d4d39f7e7e87d75", "adobe.adbc918a6a8bfd5549a9",
                           "adobe.6c2a01bf483616b6d4f4", "adobe.0842f73eb1169fe9a091"}) {
        EXPECT_NO_THROW(adobeRow(id)) << id;
    }
}

TEST(AdobeKeyboardCatalogTest, NumberedTitlesEndInAnEmDashAndADigit) {
    int rightPanelRows = 0;
    for (const auto& command : adobeRows()) {
        // Finds the first separator, and the length check below then demands exactly one byte
        // after it. A title with a second separator, or with a two-digit number such as 10, fails.
        auto dash = command.title.find(" — ");
        if (dash == std::string::npos) continue;
        EXPECT_EQ(dash + std::string(" — ").size() + 1, command.title.size()) << command.title;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(command.title.back()))) << command.title;
        if (command.title.rfind("Open/close right panels, Slideshow, Print, and Web modules", 0) == 0) {
            ++rightPanelRows;
            // With the digit check above, this limits the ending to 1 to 7, which matches the
            // seven rows counted below.
            EXPECT_NE(command.title.back(), '0');
            EXPECT_LT(command.title.back(), '8');
        }
    }
    EXPECT_EQ(rightPanelRows, 7);
}

TEST(AdobeKeyboardCatalogTest, SixGroupsOfEqualRows) {
    std::map<std::string, std::size_t> grouped;
    for (const auto& group : KeyboardShortcutCatalog::groups()) {
        // Groups of one are skipped. The shortcut is dereferenced without a test, so a group of
        // several rows must have a documented key on its first row.
        if (group.size() > 1) grouped[group.front().title + " " + group.front().documentedShortcut->label()] = group.size();
    }
    // Comparing whole maps also fails on an unexpected seventh group, not just on a wrong size.
    EXPECT_EQ(grouped, (std::map<std::string, std::size_t>{
                           {"Play impromptu slide show ⌘↩", 5},
                           {"Rotate photo right (clockwise) ⌘]", 4},
                           {"Rotate photo left (counterclockwise) ⌘[", 4},
                           {"Edit in Photoshop ⌘E", 2},
                           {"Open Page Setup dialog box ⇧⌘P", 2},
                           {"Show/hide guides ⇧⌘H", 2},
                       }));
}

}  // namespace
}  // namespace kestrune
