/*
 * Checks how shortcut rows are filtered by a rule, sorted, and turned into list items with a
 * heading and a "show more" entry. The apply calls take finished rows, so flags such as clashing
 * or duplicate are set by hand here and not worked out from the keys. The second group of tests
 * covers how duplicates are found: those tests first store a shortcut state and then ask for the
 * row ids that share a key, so the store must come before the query.
 */
#include "Kestrune/Keyboard/ShortcutFilterModel.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/ShortcutListBuilder.hpp"
#include "KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

using testing::key;
using testing::kCommand;
using testing::kShift;
using FilterRow = ShortcutFilterRow;
using Item = ShortcutListItem;
using Ids = std::vector<std::string>;

// Leaving out keyCode makes a keyless row, and leaving out modules makes a row that belongs to no
// particular module.
FilterRow commandRow(std::string id, std::string title, std::optional<std::uint16_t> keyCode = std::nullopt,
                     std::uint64_t modifiers = 0, std::vector<std::string> modules = {}) {
    FilterRow row;
    row.kind = FilterRow::Command{id};
    row.title = std::move(title);
    row.keyCode = keyCode;
    row.modifiers = modifiers;
    row.modules = std::move(modules);
    return row;
}

FilterRow remapRow(const Uuid& id, std::string title, std::uint16_t keyCode) {
    FilterRow row;
    row.kind = FilterRow::Remap{id};
    row.title = std::move(title);
    row.keyCode = keyCode;
    // This flag is what lets a remap pass the customized rule as well as the remaps rule.
    row.customized = true;
    return row;
}

Ids titles(const std::vector<FilterRow>& rows) {
    Ids all;
    for (const auto& row : rows) all.push_back(row.title);
    return all;
}

using ShortcutFilterModelTest = testing::KeyboardTest;

TEST_F(ShortcutFilterModelTest, RulesKeepTheirRows) {
    const Uuid remapID = Uuid::random();
    // Key codes differ between all keyed rows, so the conflicts rule can find "Clashing" and
    // "Duplicate" by their flags alone.
    auto clashing = commandRow("a", "Clashing", 1);
    clashing.clashing = true;
    auto duplicate = commandRow("b", "Duplicate", 2);
    duplicate.duplicate = true;
    auto customized = commandRow("c", "Customized", 3, 0, {"develop"});
    customized.customized = true;
    // "Unkeyed" belongs to two modules and must be found through "develop" although that is its
    // second one. "Everywhere" has none, which keeps it out of the module rules.
    const std::vector<FilterRow> rows{clashing, duplicate, customized, commandRow("d", "Unkeyed", std::nullopt, 0, {"library", "develop"}),
                                commandRow("e", "Everywhere", 5), remapRow(remapID, "Remap", 6)};
    struct Case {
        ShortcutRule rule;
        Ids expected;
    };
    const Case cases[] = {
        {ShortcutRule::all(), {"Clashing", "Duplicate", "Customized", "Unkeyed", "Everywhere", "Remap"}},
        {ShortcutRule::conflicts(), {"Clashing", "Duplicate"}},
        {ShortcutRule::customized(), {"Customized", "Remap"}},
        {ShortcutRule::noKey(), {"Unkeyed"}},
        {ShortcutRule::remaps(), {"Remap"}},
        {ShortcutRule::forModule("develop"), {"Customized", "Unkeyed"}},
        {ShortcutRule::forModule("Develop"), {}},  // plain equality
        {ShortcutRule::forModule("web"), {}},       // an empty module list matches no module rule
    };
    for (const auto& [rule, expected] : cases) {
        // Sorting by group keeps the input order, so the expected titles follow the order of the
        // rows above.
        EXPECT_EQ(titles(ShortcutFilterModel::apply(rows, rule, ShortcutSort::group)), expected) << rule.heading();
    }
    // A remap without a key is still not a command without a key, so the noKey rule leaves it out.
    FilterRow keyless = remapRow(remapID, "Keyless remap", 0);
    keyless.keyCode.reset();
    EXPECT_TRUE(ShortcutFilterModel::apply({keyless}, ShortcutRule::noKey(), ShortcutSort::group).empty());
}

TEST_F(ShortcutFilterModelTest, OrdersByNameAndByKeyStably) {
    // Ids are numbered in input order, which makes stability visible: "4" and "7" share the title
    // Alpha, "3" and "8" share title, key and modifiers.
    const std::vector<FilterRow> rows{
        commandRow("1", "Zoom", std::nullopt),  commandRow("2", "item 10", 4, kShift), commandRow("3", "Item 2", 4, kShift),
        commandRow("4", "Alpha", 4, kCommand),  commandRow("5", "Beta", 4, kShift),    commandRow("6", "Gamma", 2),
        commandRow("7", "Alpha", std::nullopt), commandRow("8", "Item 2", 4, kShift),
    };
    // Reads the command alternative directly, so it works for command rows only; std::get throws
    // on a remap.
    auto ids = [](const std::vector<FilterRow>& sorted) {
        Ids all;
        for (const auto& row : sorted) all.push_back(std::get<FilterRow::Command>(row.kind).id);
        return all;
    };
    EXPECT_EQ(ids(ShortcutFilterModel::apply(rows, ShortcutRule::all(), ShortcutSort::group)),
              (Ids{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // Names compare without regard to case and with digits as numbers, so "Item 2" comes before
    // "item 10". Equal titles keep input order: "4" before "7" and "3" before "8".
    EXPECT_EQ(ids(ShortcutFilterModel::apply(rows, ShortcutRule::all(), ShortcutSort::name)),
              (Ids{"4", "7", "5", "6", "3", "8", "2", "1"}));
    // Keyed rows by code, then modifiers as a number (Shift before Command), then title; keyless rows last.
    EXPECT_EQ(ids(ShortcutFilterModel::apply(rows, ShortcutRule::all(), ShortcutSort::key)),
              (Ids{"6", "5", "3", "8", "2", "4", "7", "1"}));
}

TEST_F(ShortcutFilterModelTest, HeadingsAndSortNames) {
    // Group order adds no suffix to the heading; the name and key orders below add "A–Z" and "By
    // key".
    EXPECT_EQ(ShortcutFilterModel::heading(ShortcutRule::customized(), ShortcutSort::group, 12), "Customized \u00B7 12");
    EXPECT_EQ(ShortcutFilterModel::heading(ShortcutRule::forModule("develop"), ShortcutSort::name, 40),
              "Develop module \u00B7 40 \u00B7 A\u2013Z");
    EXPECT_EQ(ShortcutFilterModel::heading(ShortcutRule::forModule("slideshow"), ShortcutSort::key, 3),
              "Slideshow module \u00B7 3 \u00B7 By key");
    EXPECT_EQ(ShortcutFilterModel::heading(ShortcutRule::all(), ShortcutSort::group, 0), "All commands \u00B7 0");
    // The first letter must be capitalized beyond ASCII too, so "é" becomes "É".
    EXPECT_EQ(ShortcutRule::forModule("éditer").heading(), "Éditer module");
    EXPECT_EQ(ShortcutRule::forModule("map").heading(), "Map module");
    EXPECT_EQ(ShortcutRule::noKey().heading(), "Without a key");
    EXPECT_EQ(ShortcutRule::remaps().heading(), "Remaps only");
    EXPECT_EQ(ShortcutRule::conflicts().heading(), "Conflicts and duplicates");
    // The order of the modules is checked as well as their names.
    EXPECT_EQ(std::vector<std::string>(ShortcutRule::modules().begin(), ShortcutRule::modules().end()),
              (Ids{"library", "develop", "map", "book", "slideshow", "print", "web"}));
    // Every sort must survive a round trip through its text, or a saved choice could not be read
    // back.
    for (auto sort : kAllShortcutSorts) EXPECT_EQ(shortcutSortFromString(toString(sort)), sort);
    // Parsing the text is case-sensitive, and unknown text gives no sort instead of a default.
    EXPECT_FALSE(shortcutSortFromString("Name"));
}

TEST_F(ShortcutFilterModelTest, ItemsWithLimitsShowMoreAndSpacer) {
    const Uuid remapID = Uuid::random();
    std::vector<FilterRow> rows{commandRow("a", "A", 1), commandRow("b", "B", 2), commandRow("c", "C", 3), commandRow("d", "D", 4),
                                remapRow(remapID, "R", 5)};
    // The count is that of the matching rows, not of the rows shown, so it stays 5 under each
    // limit below.
    const Item heading5{Item::Label{"All commands \u00B7 5", false}};
    // A limit of 0 hides the rows but keeps the heading, and the "more" item then stands for all
    // 5.
    EXPECT_EQ(ShortcutFilterModel::items(rows, ShortcutRule::all(), ShortcutSort::group, 0),
              (std::vector<Item>{heading5, Item{Item::More{"filter", 5}}, Item{Item::Spacer{}}}));
    // A limit equal to the row count leaves nothing to show, so there is no "more" item: 1 heading
    // + 5 rows + 1 spacer = 7.
    auto all = ShortcutFilterModel::items(rows, ShortcutRule::all(), ShortcutSort::group, 5);
    EXPECT_EQ(all.size(), 7u);
    EXPECT_EQ(all[1], (Item{Item::Command{"a", std::nullopt}}));
    EXPECT_EQ(all[5], (Item{Item::Remap{remapID}}));
    EXPECT_EQ(all.back(), Item{Item::Spacer{}});
    // A limit beyond the end behaves like one that fits exactly.
    EXPECT_EQ(ShortcutFilterModel::items(rows, ShortcutRule::all(), ShortcutSort::group, 99).size(), 7u);
    auto two = ShortcutFilterModel::items(rows, ShortcutRule::all(), ShortcutSort::group, 2);
    // With a limit of 2 the heading and two rows fill indexes 0 to 2, and 5 − 2 = 3 rows remain.
    EXPECT_EQ(two[3], (Item{Item::More{"filter", 3}}));
    EXPECT_EQ(two[3].id(), "more:filter");

    // An empty result still gets its heading, with a count of 0, but ends in the message and has
    // no spacer.
    EXPECT_EQ(ShortcutFilterModel::items({}, ShortcutRule::remaps(), ShortcutSort::key, 30),
              (std::vector<Item>{Item{Item::Label{"Remaps only \u00B7 0 \u00B7 By key", false}},
                                 Item{Item::Empty{"No commands match this filter."}}}));
}

class DuplicateKeyRowsTest : public testing::KeyboardTest {
protected:
    // Reads whatever was stored last, so a test has to call store before it.
    std::set<std::string> duplicates() { return KeyboardAssignments::duplicateKeyRows(defaults()); }
};

TEST_F(DuplicateKeyRowsTest, RowsWhoseExactKeyIsUsedMoreThanOnce) {
    ShortcutStoreState state;
    // Two commands share key 40 with Command although their ids name different modules. "shifted"
    // has the same code but one more modifier, which makes it a different key.
    state.commands = {{"library.x", key(40, kCommand, "K")}, {"develop.y", key(40, kCommand, "K")},
                      {"shifted", key(40, kCommand | kShift, "K")}, {"unknown.id", key(41, 0, ";")}};
    // Three remaps for three outcomes: one is triggered by the key of "unknown.id", one is
    // switched off, and one merely produces that key.
    auto onSemicolon = testing::remap(key(41, 0, ";"), key(1, 0, "S"));
    auto switchedOff = testing::remap(key(40, kCommand | kShift, "K"), key(2, 0, "D"), false);
    auto target = testing::remap(key(3, 0, "F"), key(41, 0, ";"));
    state.remaps = {onSemicolon, switchedOff, target};
    store(state);
    // "shifted" is missing because the remap on its key is switched off, and the third remap is
    // missing because the key a remap sends does not count as a use.
    EXPECT_EQ(duplicates(), (std::set<std::string>{"library.x", "develop.y", "unknown.id", "remap:" + onSemicolon.id.string()}));

    // A disabled command no longer counts.
    state.disabled = {"develop.y"};
    store(state);
    // With "develop.y" disabled, "library.x" is the sole user of its key, so it stops being a
    // duplicate too.
    EXPECT_FALSE(duplicates().count("library.x"));
}

TEST_F(DuplicateKeyRowsTest, HoldKeysMakeDuplicatesButAreNeverListed) {
    ShortcutStoreState state;
    // The other use of bare key 13 is a hold key, so "onExposure" is listed alone. The Command
    // modifier keeps "modified" out.
    state.commands = {{"onExposure", key(13, 0, "W")}, {"modified", key(13, kCommand, "W")}};
    store(state);
    EXPECT_EQ(duplicates(), std::set<std::string>{"onExposure"});

    // Two hold keys on one key and nothing else there.
    store(ShortcutStoreState::empty());
    defaults().set("correctionWBKey", PlistValue(7));  // the crop key's default
    // Both uses of code 7 are hold keys, so there is a duplicate but no row to report.
    EXPECT_TRUE(duplicates().empty());
}

}  // namespace
}  // namespace kestrune
