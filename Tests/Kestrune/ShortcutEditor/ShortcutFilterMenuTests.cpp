/*
 * Checks the menu that narrows and sorts the shortcut list: which items it holds, which carry a
 * check mark, and how a choice comes back. The fixture builds each menu with two callbacks that
 * append text to picks, so a test reads the kind and order of choices from one list. Items are
 * performed directly, and their result can be read only after sim().settle() has run the pending
 * turn. Once a newer menu has been made, items of the older one deliver nothing.
 */
#include "Kestrune/ShortcutEditor/ShortcutFilterMenu.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class ShortcutFilterMenuTest : public testing::PlatformTest {
protected:
    std::vector<std::string> picks;
    // Both callbacks capture the fixture and write to the same vector. The prefix tells a rule
    // from a sort, and the shared vector keeps their relative order.
    std::shared_ptr<Menu> make(const ShortcutRule& rule, ShortcutSort sort) {
        return ShortcutFilterMenu::make(
            rule, sort, [this](const ShortcutRule& picked) { picks.push_back("rule " + picked.heading()); },
            [this](ShortcutSort picked) { picks.push_back("sort " + std::string(toString(picked))); });
    }
    // Looks at each top-level item and then one level into its submenu, so module titles are found
    // without naming their parent. The result refers into the menu, which must stay alive while it
    // is used.
    static const MenuItem& item(const Menu& menu, const std::string& title) {
        for (const auto& each : menu.items) {
            if (each.title == title) return each;
            if (each.submenu) {
                for (const auto& inner : each.submenu->items) {
                    if (inner.title == title) return inner;
                }
            }
        }
        // A missing title ends the test with that title in the message; there is no item a
        // reference could be returned to.
        throw std::out_of_range(title);
    }
    static std::vector<std::string> titles(const Menu& menu) {
        std::vector<std::string> all;
        // Separators and check marks are folded into the text, so one vector comparison covers
        // order, grouping and checked state at once.
        for (const auto& each : menu.items) all.push_back(each.separator ? "---" : each.title + (each.checked ? " \u2713" : ""));
        return all;
    }
};

TEST_F(ShortcutFilterMenuTest, ItemsAndTheirCheckMarks) {
    auto plain = make(ShortcutRule::all(), ShortcutSort::group);
    EXPECT_FALSE(plain->autoenablesItems);
    EXPECT_EQ(titles(*plain), (std::vector<std::string>{"Show", "Everything \u2713", "Conflicts and duplicates", "Customized",
                                                        "Without a key", "Remaps only", "Module", "---", "Sort by",
                                                        "By group \u2713", "A\u2013Z", "By key"}));
    EXPECT_FALSE(plain->isItemEnabled(item(*plain, "Show")));
    EXPECT_FALSE(plain->isItemEnabled(item(*plain, "Sort by")));
    EXPECT_TRUE(plain->isItemEnabled(item(*plain, "Customized")));
    std::vector<std::string> modules;
    for (const auto& each : item(*plain, "Module").submenu->items) modules.push_back(each.title);
    EXPECT_EQ(modules, (std::vector<std::string>{"Library module", "Develop module", "Map module", "Book module",
                                                 "Slideshow module", "Print module", "Web module"}));

    // A module rule checks both the "Module" parent and the module inside its submenu, and brings
    // in the "Show everything" item after a separator of its own.
    auto narrowed = make(ShortcutRule::forModule("develop"), ShortcutSort::key);
    EXPECT_EQ(titles(*narrowed), (std::vector<std::string>{"Show", "Everything", "Conflicts and duplicates", "Customized",
                                                           "Without a key", "Remaps only", "Module \u2713", "---", "Sort by",
                                                           "By group", "A\u2013Z", "By key \u2713", "---", "Show everything"}));
    EXPECT_TRUE(item(*narrowed, "Develop module").checked);
    EXPECT_FALSE(item(*narrowed, "Library module").checked);
    // A changed sort is enough for the extra item, even though the rule still shows all commands.
    EXPECT_EQ(titles(*make(ShortcutRule::all(), ShortcutSort::name)).back(), "Show everything");
}

TEST_F(ShortcutFilterMenuTest, ChoicesArriveOnTheNextTurnAndOnlyFromTheNewestMenu) {
    auto menu = make(ShortcutRule::all(), ShortcutSort::key);
    item(*menu, "Customized").perform();
    item(*menu, "Print module").perform();
    EXPECT_TRUE(picks.empty()) << "not inside the menu's action";
    sim().settle();
    EXPECT_EQ(picks, (std::vector<std::string>{"rule Customized", "rule Print module"}));

    picks.clear();
    // One item resets both settings: the rule callback runs first, then the sort callback with the
    // default grouping.
    item(*menu, "Show everything").perform();
    sim().settle();
    EXPECT_EQ(picks, (std::vector<std::string>{"rule All commands", "sort group"}));

    picks.clear();
    auto newer = make(ShortcutRule::all(), ShortcutSort::group);
    item(*menu, "A\u2013Z").perform();
    item(*newer, "By key").perform();
    sim().settle();
    EXPECT_EQ(picks, (std::vector<std::string>{"sort key"})) << "the older menu's target is released";
}

}  // namespace
}  // namespace kestrune
