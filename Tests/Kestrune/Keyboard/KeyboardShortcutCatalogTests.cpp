#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"

#include "Kestrune/Commands/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Commands/NativeKeyboardMenuEntry.hpp"
#include "KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

using testing::key;
using testing::kCommand;
using testing::kShift;
using Modules = std::set<std::string>;

KeyboardCommand catalogRow(const std::string& id) {
    for (const auto& command : AdobeKeyboardCatalog::commands()) {
        if (command.id == id) return command;
    }
    throw std::out_of_range(id);
}

Modules allowed(const std::string& id, const AssignedShortcuts& assigned) {
    auto modules = KeyboardShortcutCatalog::allowedModules(catalogRow(id), assigned);
    return Modules(modules.begin(), modules.end());
}

const std::string kRotateLibrary = "adobe.d0a40a00bc9b0bf91e6c";
const std::string kRotateDevelop = "adobe.123a4a326f2b82913851";
const std::string kRotateSlideshow = "adobe.13ec77c4be79cfab6780";
const std::string kPhotoshopEverywhere = "adobe.bf0a63a265884992569c";
const std::string kPhotoshopDevelop = "adobe.9a574c134a3d85f5500e";

TEST(AllowedModulesTest, GroupedRowsActAcrossTheirGroupUntilAnotherRowHasItsOwnKey) {
    const auto any = key(1, 0, "S");
    struct Case {
        const char* name;
        std::string id;
        AssignedShortcuts assigned;
        Modules expected;
    };
    const std::vector<Case> cases = {
        {"one row of four assigned", kRotateLibrary, {{kRotateLibrary, any}}, {"library", "develop", "slideshow", "print"}},
        {"its own key is not consulted", kRotateLibrary, {}, {"library", "develop", "slideshow", "print"}},
        {"two of four assigned", kRotateLibrary, {{kRotateLibrary, any}, {kRotateSlideshow, any}}, {"library"}},
        {"the other of the two", kRotateSlideshow, {{kRotateLibrary, any}, {kRotateSlideshow, any}}, {"slideshow"}},
        {"another row assigned, this one not", kRotateDevelop, {{kRotateLibrary, any}}, {"develop"}},
        {"a row of every module makes the group act everywhere", kPhotoshopDevelop, {{kPhotoshopDevelop, any}}, {}},
        {"the every-module row itself", kPhotoshopEverywhere, {{kPhotoshopEverywhere, any}}, {}},
        {"a row without a key is in no group", "adobe.8a7c37e24cd3cfea4402", {}, {}},
        {"a row in no group keeps its modules", "adobe.465e12c8f989ca7930d1", {}, {"develop"}},
    };
    for (const auto& c : cases) EXPECT_EQ(allowed(c.id, c.assigned), c.expected) << c.name;

    KeyboardCommand builtIn = KeyboardCommand::builtIn().front();
    EXPECT_TRUE(KeyboardShortcutCatalog::allowedModules(builtIn, {}).empty());
    auto menu = NativeKeyboardMenuEntry{{"Photo", "Rotate Right (CW)"}, key(30, kCommand, "]"), true}.command();
    EXPECT_TRUE(KeyboardShortcutCatalog::allowedModules(menu, {}).empty());
}

KeyboardCommand row(std::string id, std::string title, RecordedShortcut shortcut, std::optional<std::string> tool = std::nullopt) {
    KeyboardCommand command;
    command.id = std::move(id);
    command.title = std::move(title);
    command.documentedShortcut = std::move(shortcut);
    command.requiredTool = std::move(tool);
    return command;
}

std::vector<std::vector<std::string>> groupIDs(const std::vector<std::vector<KeyboardCommand>>& groups) {
    std::vector<std::vector<std::string>> ids;
    for (const auto& group : groups) {
        ids.emplace_back();
        for (const auto& command : group) ids.back().push_back(command.id);
    }
    return ids;
}

TEST(CommandGroupsTest, RowsJoinOnlyOnAnEqualRoute) {
    const auto k = key(40, kCommand, "K");
    std::vector<KeyboardCommand> rows = {
        row("a", "Rotate", k),
        row("b", "Rotate", k, "masking"),
        row("c", "Rotate", k),
        row("d", "rotate", k),
        row("e", "Rotate ", k),
        row("f", "Rotate", key(40, kCommand | 0x100, "K")),
        row("g", "Rotate", k, "masking"),
        row("h", "Rotate", key(40, kCommand, "k")),  // the key's name plays no part
    };
    auto reasoned = row("i", "Rotate", k);
    reasoned.unavailableReason = "Mouse gesture";
    rows.push_back(reasoned);
    rows.push_back(row("j", "Rotate", k));
    rows.back().documentedShortcut.reset();

    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {})),
              (std::vector<std::vector<std::string>>{{"a", "c", "h"}, {"b", "g"}, {"d"}, {"e"}, {"f"}}));
}

TEST(CommandGroupsTest, KeyCodesAreComparedOnTheCurrentLayout) {
    // On QWERTZ the documented Z (6) is typed on key 16, where a documented Y already sits.
    std::vector<KeyboardCommand> rows = {row("a", "Undo", key(6, kCommand, "Z")), row("b", "Undo", key(16, kCommand, "Z"))};
    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {})), (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {{6, 16}})), (std::vector<std::vector<std::string>>{{"a", "b"}}));
    rows[0].menuPath = std::vector<std::string>{"Edit", "Undo"};
    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {{6, 16}})), (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
}

TEST(CommandGroupsTest, RedundantRowsAndBuiltInRoutes) {
    EXPECT_EQ(KeyboardShortcutCatalog::redundantIDs(),
              (std::set<std::string>{"adobe.4a612b11890e85bf735c", "adobe.82fc6aeda956a5b5c599", "adobe.bf5fdfcce37d5623f12c",
                                     "adobe.2d744ff71e5da9044865"}));
    for (const auto& id : KeyboardShortcutCatalog::redundantIDs()) {
        EXPECT_EQ(catalogRow(id).category, "Keys for comparing photos in the Library module") << id;
        EXPECT_EQ(catalogRow(id).title.rfind("Switch to ", 0), 0u) << id;
    }

    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.3e36a3bf24e9f5a83eb5")), "crop");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.9fd49d4d39f7e7e87d75")), "masking");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.adbc918a6a8bfd5549a9")), "dust");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.465e12c8f989ca7930d1")), "autoTone");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.13fd19e282cf4b2c4568")), std::nullopt);
}

TEST(ShortcutEnglishTest, RewordsTheAssignedKeyPrefixOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"Key already assigned: Crop", "Shortcut already assigned: Crop"},
        {"Key already assigned: Key already assigned: X", "Shortcut already assigned: Shortcut already assigned: X"},
        {"Key already assigned: ", "Shortcut already assigned: "},
        {"key already assigned: Crop", "key already assigned: Crop"},
        {"The Key already assigned: Crop", "The Key already assigned: Crop"},
        {"Key already assigned:\u0301 x", "Key already assigned:\u0301 x"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(shortcutEnglish(text), expected) << text;
}

}  // namespace
}  // namespace kestrune
