/*
 * Checks how documented shortcuts, built-in commands and menu commands are merged into one list
 * for display. Rows with an equal route are first grouped into actions. The presentation then
 * picks the rows that stand for each action, depending on what is assigned, and records for a
 * listed id which documented row it belongs to. Most grouping and presentation tests feed in small
 * catalogs and an explicit key code map, so their results do not depend on the keyboard layout.
 * The fixture tests at the end use the real catalog, and the last one switches the simulated
 * layout.
 */
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "KeyboardTestSupport.hpp"

#include <algorithm>

namespace kestrune {
namespace {

using testing::key;
using testing::kCommand;
using testing::kShift;
using Modules = std::set<std::string>;
using KeyboardTestFixture = testing::KeyboardTest;

// Throws on an unknown id, so a mistyped id, or a row dropped from the catalog, fails the test
// instead of comparing an empty command. The row is returned as a copy.
KeyboardCommand catalogRow(const std::string& id) {
    for (const auto& command : AdobeKeyboardCatalog::commands()) {
        if (command.id == id) return command;
    }
    throw std::out_of_range(id);
}

// Collects the modules in a set, so the cases compare them without regard to order or repeats. An
// empty set means that the row is not limited to certain modules.
Modules allowed(const std::string& id, const AssignedShortcuts& assigned) {
    auto modules = KeyboardShortcutCatalog::allowedModules(catalogRow(id), assigned);
    return Modules(modules.begin(), modules.end());
}

const std::string kRotateLibrary = "adobe.d0a40a00bc9b0bf91e6c";
const std::string kRotateDevelop = "adobe.123a4a326f2b82913851";
const std::string kRotateSlideshow = "adobe.13ec77c4be79cfab6780";
const std::string kPhotoshopEverywhere = "adobe.bf0a63a265884992569c";
const std::string kPhotoshopDevelop = "adobe.9a574c134a3d85f5500e";

// A row covers its whole group as long as no other row of the group has a key. With Library alone
// assigned it acts in four modules. Once Slideshow has a key too, each of the two shrinks to its
// own module. A row whose neighbour is assigned falls back to its own module even if it has no key
// itself. If the group contains a row for every module, the result is empty, which means
// everywhere.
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

    // Built-in and menu commands are not tied to a module, which the empty result expresses.
    KeyboardCommand builtIn = KeyboardCommand::builtIn().front();
    EXPECT_TRUE(KeyboardShortcutCatalog::allowedModules(builtIn, {}).empty());
    auto menu = NativeKeyboardMenuEntry{{"Photo", "Rotate Right (CW)"}, key(30, kCommand, "]"), true}.command();
    EXPECT_TRUE(KeyboardShortcutCatalog::allowedModules(menu, {}).empty());
}

// Sets just the fields that decide the grouping and leaves the rest at their defaults, so a
// difference between two groups can be traced to one argument.
KeyboardCommand shortcutRow(std::string id, std::string title, RecordedShortcut shortcut, std::optional<std::string> tool = std::nullopt) {
    KeyboardCommand command;
    command.id = std::move(id);
    command.title = std::move(title);
    command.documentedShortcut = std::move(shortcut);
    command.requiredTool = std::move(tool);
    return command;
}

// Keeps the order of the groups and of the rows inside them, so the tests below also pin both
// orders.
std::vector<std::vector<std::string>> groupIDs(const std::vector<std::vector<KeyboardCommand>>& groups) {
    std::vector<std::vector<std::string>> ids;
    for (const auto& group : groups) {
        ids.emplace_back();
        for (const auto& command : group) ids.back().push_back(command.id);
    }
    return ids;
}

// Title, key code, modifier bits and required tool must all be equal. Titles are compared exactly:
// "rotate" and "Rotate " with its trailing space stay apart. A single extra modifier bit (0x100)
// separates "f", while "h" joins "a" despite its lower-case key name. Groups appear in the order
// of their first row.
TEST(CommandGroupsTest, RowsJoinOnlyOnAnEqualRoute) {
    const auto k = key(40, kCommand, "K");
    std::vector<KeyboardCommand> rows = {
        shortcutRow("a", "Rotate", k),
        shortcutRow("b", "Rotate", k, "masking"),
        shortcutRow("c", "Rotate", k),
        shortcutRow("d", "rotate", k),
        shortcutRow("e", "Rotate ", k),
        shortcutRow("f", "Rotate", key(40, kCommand | 0x100, "K")),
        shortcutRow("g", "Rotate", k, "masking"),
        shortcutRow("h", "Rotate", key(40, kCommand, "k")),  // the key's name plays no part
    };
    // This row equals "a" apart from its reason for being unavailable, and that is enough to keep
    // it out of the result, even as a group of its own.
    auto reasoned = shortcutRow("i", "Rotate", k);
    reasoned.unavailableReason = "Mouse gesture";
    rows.push_back(reasoned);
    rows.push_back(shortcutRow("j", "Rotate", k));
    // Without a documented shortcut there is no key to compare, so the row appears in no group.
    rows.back().documentedShortcut.reset();

    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {})),
              (std::vector<std::vector<std::string>>{{"a", "c", "h"}, {"b", "g"}, {"d"}, {"e"}, {"f"}}));
}

TEST(CommandGroupsTest, KeyCodesAreComparedOnTheCurrentLayout) {
    // On QWERTZ the documented Z (6) is typed on key 16, where a documented Y already sits.
    std::vector<KeyboardCommand> rows = {shortcutRow("a", "Undo", key(6, kCommand, "Z")), shortcutRow("b", "Undo", key(16, kCommand, "Z"))};
    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {})), (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
    // The map turns code 6 into 16. Code 16 has no entry and stays as it is, so both rows end up
    // on the same key.
    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {{6, 16}})), (std::vector<std::vector<std::string>>{{"a", "b"}}));
    // The codes still match after the mapping, so the split that follows comes from the menu path
    // alone: it is part of the route.
    rows[0].menuPath = std::vector<std::string>{"Edit", "Undo"};
    EXPECT_EQ(groupIDs(KeyboardShortcutCatalog::group(rows, {{6, 16}})), (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
}

TEST(CommandGroupsTest, RedundantRowsAndBuiltInRoutes) {
    EXPECT_EQ(KeyboardShortcutCatalog::redundantIDs(),
              (std::set<std::string>{"adobe.4a612b11890e85bf735c", "adobe.82fc6aeda956a5b5c599", "adobe.bf5fdfcce37d5623f12c",
                                     "adobe.2d744ff71e5da9044865"}));
    // The ids say nothing about their rows, so category and title confirm that the four listed
    // ones are of the intended kind.
    for (const auto& id : KeyboardShortcutCatalog::redundantIDs()) {
        EXPECT_EQ(catalogRow(id).category, "Keys for comparing photos in the Library module") << id;
        EXPECT_EQ(catalogRow(id).title.rfind("Switch to ", 0), 0u) << id;
    }

    // Links a documented row to the built-in command that does the same. A row without such a twin
    // gives no value, which callers have to expect.
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.3e36a3bf24e9f5a83eb5")), "crop");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.9fd49d4d39f7e7e87d75")), "masking");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.adbc918a6a8bfd5549a9")), "dust");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.465e12c8f989ca7930d1")), "autoTone");
    EXPECT_EQ(KeyboardShortcutCatalog::builtInRoute(catalogRow("adobe.13fd19e282cf4b2c4568")), std::nullopt);
}

// The match is case-sensitive and has to sit at the very start, but a prefix that follows directly
// on another one is reworded too. In the accent case U+0301 stands between the colon and the
// space, so the expected characters are not there and the text stays unchanged. A prefix with
// nothing after it is still replaced.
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


// Presentation over a small catalog: two rows of one "Rotate" action, two "Grid" actions told apart
// by their keys, two "Auto tone" actions that share the built-in twin "autoTone", and "Undo".
class CatalogPresentationTest : public testing::KeyboardTest {
protected:
    // Has to stay above the groups: members are initialised in the order of their declaration, and
    // the groups copy this key.
    const RecordedShortcut rotateKey = key(30, kCommand, "]");
    // Gives six groups: both Rotate rows share one, and the other five rows differ in title or
    // modifier bits and stand alone.
    const std::vector<std::vector<KeyboardCommand>> groups = KeyboardShortcutCatalog::group(
        {
            shortcutRow("adobe.rotate1", "Rotate", rotateKey),
            shortcutRow("adobe.rotate2", "Rotate", rotateKey),
            shortcutRow("adobe.gridPlain", "Grid", key(5, 0, "G")),
            shortcutRow("adobe.gridCommand", "Grid", key(5, kCommand, "G")),
            shortcutRow("adobe.tone", "Auto tone", key(32, kCommand, "U")),
            shortcutRow("adobe.toneShift", "Auto tone", key(32, kCommand | kShift, "U")),
            shortcutRow("adobe.undo", "Undo", key(6, kCommand, "Z")),
        },
        {});

    static KeyboardCommand menu(std::vector<std::string> path, std::optional<RecordedShortcut> shortcut) {
        return NativeKeyboardMenuEntry{std::move(path), std::move(shortcut), true}.command();
    }
    // The localization affects the matching of menu keys here. The groups themselves were built
    // without a key code map, so their first rows are the same in each test.
    KeyboardShortcutCatalog::Presentation present(const std::set<std::string>& assigned, const std::vector<KeyboardCommand>& menus,
                                                  const std::map<std::uint16_t, std::uint16_t>& localization = {}) {
        return KeyboardShortcutCatalog::presentation(groups, assigned, menus, localization);
    }
    static std::vector<std::string> ids(const KeyboardShortcutCatalog::Presentation& presentation) {
        std::vector<std::string> listed;
        for (const auto& command : presentation.catalog) listed.push_back(command.id);
        return listed;
    }
    // The built-in commands in their own order without the given ids, which is the tail expected
    // after the actions. Naming the ids to leave out keeps the tests working when a built-in
    // command is added.
    static std::vector<std::string> builtInsBut(std::set<std::string> left) {
        std::vector<std::string> listed;
        for (const auto& command : KeyboardCommand::builtIn()) {
            if (!left.count(command.id)) listed.push_back(command.id);
        }
        return listed;
    }
    static std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
};

// The menu command is passed in but not assigned, so it does not appear. "adobe.rotate2" is
// covered by the first row of its group. Five documented entries come from six groups, because
// both Auto tone actions would be shown as "autoTone" and an id is listed once.
TEST_F(CatalogPresentationTest, NothingAssignedListsEachActionOnceThenTheOtherBuiltIns) {
    const auto rotate = menu({"Photo", "Rotate"}, rotateKey);
    auto shown = present({}, {rotate});
    EXPECT_EQ(ids(shown), joined({"adobe.rotate1", "adobe.gridPlain", "adobe.gridCommand", "autoTone", "adobe.undo"},
                                 builtInsBut({"autoTone"})));
    EXPECT_EQ(shown.documented.at("autoTone").id, "adobe.tone");  // the shared twin stays with its first action
    EXPECT_EQ(shown.documented.at("adobe.rotate1").id, "adobe.rotate1");
    EXPECT_EQ(shown.documented.count("crop"), 0u);
    EXPECT_EQ(shown.documented.size(), 5u);
}

// Assigned rows take the place of the group's first row. "adobe.rotate2" comes first, followed by
// its two menu twins. The assigned "autoTone" stands for "adobe.tone", while "adobe.toneShift" has
// a key and therefore gets a row of its own.
TEST_F(CatalogPresentationTest, AssignedRowsAndTwinReplaceTheFirstRow) {
    const auto photo = menu({"Photo", "Rotate"}, rotateKey);
    const auto library = menu({"Library", "Rotate"}, std::nullopt);
    // Menu twins are listed by id. The ids are hashes, so their order cannot be read from the
    // paths and is worked out here. The result refers to the ids of the two commands, which must
    // outlive it.
    const auto& [first, second] = std::minmax(photo.id, library.id);
    auto shown = present({"adobe.rotate2", "autoTone", "adobe.toneShift", photo.id, library.id}, {photo, library});
    EXPECT_EQ(ids(shown), joined({"adobe.rotate2", first, second, "adobe.gridPlain", "adobe.gridCommand", "autoTone",
                                  "adobe.toneShift", "adobe.undo"},
                                 builtInsBut({"autoTone"})));
    // Whichever row is shown, the documented entry leads back to the first row of the group.
    for (const auto& id : {std::string("adobe.rotate2"), photo.id, library.id}) EXPECT_EQ(shown.documented.at(id).id, "adobe.rotate1");
    EXPECT_EQ(shown.documented.at("autoTone").id, "adobe.tone");
    EXPECT_EQ(shown.documented.at("adobe.toneShift").id, "adobe.toneShift");

    // An assigned row without its twin: the twin is listed with the next action it carries out,
    // and at the end, without a documented entry, when there is none.
    shown = present({"adobe.tone"}, {});
    // "adobe.tone" stands for its own action, which frees the twin for the second one. That is why
    // "autoTone" follows it and is documented by "adobe.toneShift".
    EXPECT_EQ(ids(shown), joined({"adobe.rotate1", "adobe.gridPlain", "adobe.gridCommand", "adobe.tone", "autoTone", "adobe.undo"},
                                 builtInsBut({"autoTone"})));
    EXPECT_EQ(shown.documented.at("autoTone").id, "adobe.toneShift");
    shown = present({"adobe.tone", "adobe.toneShift"}, {});
    // Both Auto tone actions now have rows of their own, so nothing is left for the twin. It moves
    // to the tail with the other built-in commands, and no id is held back from them.
    EXPECT_EQ(ids(shown), joined({"adobe.rotate1", "adobe.gridPlain", "adobe.gridCommand", "adobe.tone", "adobe.toneShift", "adobe.undo"},
                                 builtInsBut({})));
    EXPECT_EQ(shown.documented.count("autoTone"), 0u);

    // Menu twins alone stand for an action nobody assigned.
    shown = present({photo.id}, {photo});
    EXPECT_EQ(ids(shown)[0], photo.id);
    EXPECT_EQ(shown.documented.at(photo.id).id, "adobe.rotate1");
}

// An empty action means that the command must not be listed. A menu item without a key can match
// by title alone, but only if the title fits a single action: "Grid" fits two and needs its key to
// decide. With {6, 16} the documented Undo key counts as 16, so a menu key with code 6 no longer
// matches.
TEST_F(CatalogPresentationTest, MenuCommandsJoinTheOneActionWhoseTitleAndKeyTheyShare) {
    struct Case {
        const char* name;
        std::vector<std::string> path;
        std::optional<RecordedShortcut> shortcut;
        std::map<std::uint16_t, std::uint16_t> localization;
        std::optional<std::string> action;
        bool assigned = true;
    };
    const std::vector<Case> cases = {
        {"same key", {"Photo", "Rotate"}, rotateKey, {}, "adobe.rotate1"},
        {"no key of its own", {"Photo", "Rotate"}, std::nullopt, {}, "adobe.rotate1"},
        {"other modifier bits", {"Photo", "Rotate"}, key(30, kCommand | kShift, "]"), {}, std::nullopt},
        {"another device bit", {"Photo", "Rotate"}, key(30, kCommand | 0x100, "]"), {}, std::nullopt},
        {"other key code", {"Photo", "Rotate"}, key(31, kCommand, "]"), {}, std::nullopt},
        {"not assigned", {"Photo", "Rotate"}, rotateKey, {}, std::nullopt, false},
        {"a submenu title is not selectable", {"Photo", "Rotate:"}, std::nullopt, {}, std::nullopt},
        {"no key matches two actions", {"View", "Grid"}, std::nullopt, {}, std::nullopt},
        {"its key picks one of them", {"View", "Grid"}, key(5, kCommand, "G"), {}, "adobe.gridCommand"},
        {"the documented key on this layout", {"Edit", "Undo"}, key(16, kCommand, "Z"), {{6, 16}}, "adobe.undo"},
        {"the US key code on another layout", {"Edit", "Undo"}, key(6, kCommand, "Z"), {{6, 16}}, std::nullopt},
        {"the US key code on the US layout", {"Edit", "Undo"}, key(6, kCommand, "Z"), {}, "adobe.undo"},
    };
    for (const auto& c : cases) {
        const auto command = menu(c.path, c.shortcut);
        std::set<std::string> assigned;
        // For the case that is not assigned the set stays empty, although title and key would
        // match.
        if (c.assigned) assigned.insert(command.id);
        const auto shown = present(assigned, {command}, c.localization);
        const auto listed = ids(shown);
        const bool found = std::find(listed.begin(), listed.end(), command.id) != listed.end();
        // Ends the test on a mismatch, since the lookup further down throws if the command has no
        // documented entry.
        ASSERT_EQ(found, c.action.has_value()) << c.name;
        if (!c.action) continue;
        EXPECT_EQ(shown.documented.at(command.id).id, *c.action) << c.name;
        // It stands in place of the action's first row.
        EXPECT_EQ(std::count(listed.begin(), listed.end(), *c.action), 0) << c.name;
    }
}

// Runs on the real catalog with nothing assigned, so a change to the catalog data can fail it
// without any change to the merging.
TEST_F(KeyboardTestFixture, CatalogPresentationOfTheDocumentedCatalog) {
    auto shown = KeyboardShortcutCatalog::presentation({}, {});
    std::vector<std::string> listed;
    for (const auto& command : shown.catalog) listed.push_back(command.id);
    std::set<std::string> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), listed.size());
    // Each action once, then the built-in commands that carry out none of them, without a documented entry.
    std::size_t documentedCount = 0;
    while (documentedCount < listed.size() && shown.documented.count(listed[documentedCount])) ++documentedCount;
    // The loop stops at the first row without a documented entry. Together with the size check
    // below this proves that the documented rows form one unbroken block at the start.
    EXPECT_EQ(documentedCount, KeyboardShortcutCatalog::groups().size());
    EXPECT_EQ(shown.documented.size(), documentedCount);
    // The built-in id stands in for the documented row, so the Adobe id of crop must not be listed
    // as well.
    EXPECT_EQ(shown.documented.at("crop").id, "adobe.3e36a3bf24e9f5a83eb5");
    EXPECT_EQ(shown.documented.at("masking").id, "adobe.9fd49d4d39f7e7e87d75");
    EXPECT_EQ(unique.count("adobe.3e36a3bf24e9f5a83eb5"), 0u);
    // The rotate rows are one action, shown through its first row. The Develop row is therefore
    // missing from the list.
    EXPECT_EQ(unique.count(kRotateLibrary), 1u);
    EXPECT_EQ(unique.count(kRotateDevelop), 0u);
    // Pins the tail in its exact order, so a new built-in command without a documented action has
    // to be added here. Stepping back eight entries requires a list of at least that length.
    EXPECT_EQ(std::vector<std::string>(listed.end() - 8, listed.end()),
              (std::vector<std::string>{"widget", "uprightAuto", "uprightOff", "autoExposure", "recordedSync", "recordedNoMasks",
                                        "allSync", "updateAI"}));
}

TEST_F(KeyboardTestFixture, CatalogPresentationComparesKeysOnTheCurrentLayout) {
    const std::string undo = "adobe.95541a53355e4e5edc96";
    // Tells whether a menu item "Undo" with the given key code is taken for the documented Undo
    // action. No key code map is passed, so the answer depends on the layout selected at the time
    // of the call.
    auto listedWith = [&](std::uint16_t code) {
        auto command = NativeKeyboardMenuEntry{{"Edit", "Undo"}, key(code, kCommand, "Z"), true}.command();
        auto shown = KeyboardShortcutCatalog::presentation({command.id}, {command});
        auto found = shown.documented.find(command.id);
        return found != shown.documented.end() && found->second.id == undo;
    };
    EXPECT_TRUE(listedWith(6));
    EXPECT_FALSE(listedWith(16));
    // On the German layout the two answers swap: code 16 now matches the documented Z and code 6
    // does not. The switch has to settle before the catalog is asked again.
    ASSERT_TRUE(sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kGerman));
    sim().settle();
    EXPECT_TRUE(listedWith(16));
    EXPECT_FALSE(listedWith(6));
}

}  // namespace
}  // namespace kestrune
