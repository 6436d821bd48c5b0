/*
 * Checks the bar for keyboard presets: its menu, the sheet that asks for a name, the first-use
 * popover and the notices. The fixture joins a KeyboardPresetController to a bar whose actions
 * only append text to calls, so a test reads what the bar asked for and changes presets through
 * the controller itself. Menu choices arrive after sim().settle(), and timed behaviour moves on
 * with sim().advance() in seconds. The popover and the clearing of notices depend on barShown and
 * barHidden, which tests call by hand.
 */
#include "Kestrune/ShortcutEditor/ShortcutPresetBar.hpp"

#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

class PresetBarTest : public testing::KeyboardTest {
protected:
    PresetBarTest() : controller(defaults(), {}, false) {
        ShortcutPresetBar::Actions actions;
        actions.select = [this](const std::string& id) { calls.push_back("select " + id); };
        actions.duplicate = [this](const std::string& id) { calls.push_back("duplicate " + id); };
        actions.createFromCurrent = [this](const std::string& name) { calls.push_back("create [" + name + "]"); };
        actions.rename = [this](const std::string& id, const std::string& name) { calls.push_back("rename " + id + " [" + name + "]"); };
        actions.confirmDelete = [this](const KeyboardPreset& preset) { calls.push_back("delete " + preset.id); };
        actions.importFile = [this] { calls.push_back("import"); };
        actions.exportFile = [this](const std::string& id) { calls.push_back("export " + id); };
        // The anchor reads anchorFrame whenever it is asked, so a test puts the button into a
        // window by setting that member later. Until then there is no frame.
        bar = std::make_unique<ShortcutPresetBar>(controller, actions, ShortcutMenuAnchor{[this] { return anchorFrame; }});
    }
    // Chooses the item as the menu would; its action runs on the next turn.
    void choose(const Menu& menu, const std::string& title) {
        // Takes the first item with this title and does not look at whether it is enabled.
        // ASSERT_TRUE and FAIL need a void function and leave only this helper, so the calling
        // test carries on after a failure.
        for (const auto& item : menu.items) {
            if (item.title != title) continue;
            ASSERT_TRUE(item.perform) << title;
            item.perform();
            return;
        }
        FAIL() << "no item " << title;
    }
    // Declared before the bar that is built on it, so the bar is destroyed first.
    KeyboardPresetController controller;
    std::vector<std::string> calls;
    std::optional<Rect> anchorFrame;
    std::unique_ptr<ShortcutPresetBar> bar;
};

struct MenuRow {
    std::string title;
    bool enabled;
    bool checked;
};

// Flattens the menu for comparison. The enabled state is asked of the menu and not read from the
// item, and a separator's title becomes "-".
std::vector<MenuRow> menuRows(const Menu& menu) {
    std::vector<MenuRow> out;
    for (const auto& item : menu.items) out.push_back({item.separator ? "-" : item.title, menu.isItemEnabled(item), item.checked});
    return out;
}

TEST_F(PresetBarTest, TheMenuFollowsThePresetInForce) {
    struct Case {
        const char* name;
        std::function<void(KeyboardPresetController&)> setUp;
        std::vector<std::string> titles;
        std::string checked;  // empty: none
        bool editable;
        // Empty means whatever id setUp leaves active, because the id of a newly created preset is
        // not known when the table is written.
        std::string current;
        std::string note;
    };
    // These entries end the menu in every case; only their enabled state depends on the preset.
    const std::vector<std::string> tail = {"-", "New Preset from Current\u2026", "Duplicate", "Rename\u2026", "Delete\u2026", "-",
                                           "Import Preset\u2026", "Export Preset\u2026"};
    auto with = [&tail](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<Case> cases = {
        {"no user presets", [](KeyboardPresetController&) {},
         with({"My presets", "-", "Built in", "Kestrune Two Hands", "Default"}), "Default", false, "builtin.default",
         "Built in. Editing it makes your own copy."},
        {"an unknown active id", [](KeyboardPresetController& c) { c.activeID = "user.gone"; },
         with({"My presets", "-", "Built in", "Kestrune Two Hands", "Default"}), "", false, "builtin.default",
         "Built in. Editing it makes your own copy."},
        {"a built-in in force", [](KeyboardPresetController& c) { c.apply("builtin.two-hands"); },
         with({"My presets", "-", "Built in", "Kestrune Two Hands", "Default"}), "Kestrune Two Hands", false, "builtin.two-hands",
         "Built in. Editing it makes your own copy."},
        {"a user preset in force",
         [](KeyboardPresetController& c) {
             // Creating a preset also puts it in force, so "Night", made last, is the checked one
             // and "Travel" is merely listed above it.
             c.createFromCurrent("Travel");
             c.createFromCurrent("Night");
         },
         with({"My presets", "Travel", "Night", "-", "Built in", "Kestrune Two Hands", "Default"}), "Night", true, "", "Changes are saved here."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The controller and bar serve all the cases, so each one starts from no user presets and
        // the default built-in. Without this, presets from an earlier case would show up in the
        // next menu.
        controller.userPresets = {};
        controller.activeID = "builtin.default";
        each.setUp(controller);
        // Worked out after setUp, since that is what sets the active id. For the unknown id the
        // table names the default instead: the bar falls back to it, yet the menu checks nothing.
        const std::string current = each.current.empty() ? controller.activeID.get() : each.current;
        auto menu = bar->makeMenu();
        EXPECT_FALSE(menu->autoenablesItems);
        std::vector<std::string> titles;
        std::vector<std::string> checked;
        for (const auto& row : menuRows(*menu)) {
            titles.push_back(row.title);
            if (row.checked) checked.push_back(row.title);
            if (row.title == "My presets" || row.title == "Built in") {
                EXPECT_FALSE(row.enabled) << row.title;
            }
            if (row.title == "Rename\u2026" || row.title == "Delete\u2026") {
                EXPECT_EQ(row.enabled, each.editable) << row.title;
            }
            if (row.title == "Duplicate" || row.title == "Export Preset\u2026") {
                EXPECT_TRUE(row.enabled);
            }
        }
        EXPECT_EQ(titles, each.titles);
        // Compares the whole list of checked titles, so a second check mark fails as surely as a
        // missing one.
        EXPECT_EQ(checked, each.checked.empty() ? std::vector<std::string>{} : std::vector<std::string>{each.checked});
        EXPECT_EQ(bar->currentPreset().id, current);
        EXPECT_EQ(bar->accessibilityLabel(), "Keyboard preset: " + bar->currentPreset().name);
        EXPECT_EQ(bar->note(), each.note);

        // The calls of the previous case are dropped, so the expected list holds just the two
        // choices made here, in order.
        calls.clear();
        choose(*menu, "Duplicate");
        choose(*menu, "Export Preset\u2026");
        EXPECT_TRUE(calls.empty()) << "menu actions wait for the next turn";
        sim().settle();
        EXPECT_EQ(calls, (std::vector<std::string>{"duplicate " + current, "export " + current}));
    }
    EXPECT_EQ(bar->currentPreset().name, "Night");
    controller.notice = std::string("Saved as \u201cMy preset 2\u201d.");
    EXPECT_EQ(bar->note(), "Saved as \u201cMy preset 2\u201d.") << "a notice stands in for the note";
}

TEST_F(PresetBarTest, ItemsReachTheirActionsWithThePresetCurrentWhenTheMenuOpened) {
    // "Travel" is in force when the menu is made. The switch to the default afterwards must not
    // redirect "Delete" or "Rename", which keep the preset they were made for.
    auto travel = controller.createFromCurrent("Travel");
    auto menu = bar->makeMenu();
    controller.apply("builtin.default");  // after the menu opened
    choose(*menu, "Kestrune Two Hands");
    choose(*menu, "Travel");
    choose(*menu, "Delete\u2026");
    choose(*menu, "Import Preset\u2026");
    sim().settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"select builtin.two-hands", "select " + travel.id, "delete " + travel.id, "import"}));

    // The same menu still works after its first choices, as no other has been made since. Renaming
    // opens the name sheet first and calls no action yet.
    choose(*menu, "Rename\u2026");
    sim().settle();
    ASSERT_TRUE(bar->nameSheet.get());
    // The identity carries the preset's id, which ties the sheet to "Travel" although the default
    // is in force by now.
    EXPECT_EQ(bar->nameSheet.get()->identity, "rename." + travel.id);
    EXPECT_EQ(bar->nameSheet.get()->title, "Rename preset");
    EXPECT_EQ(bar->nameSheet.get()->confirmLabel, "Rename");
    EXPECT_EQ(bar->nameSheet.get()->name, "Travel");

    // A menu opened later replaces the targets: the older menu's items no longer act.
    bar->makeMenu();
    calls.clear();
    choose(*menu, "Import Preset\u2026");
    sim().settle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(PresetBarTest, TheMenuOpensBelowTheButtonOnlyWhileItIsInAWindow) {
    bar->openMenu();
    EXPECT_TRUE(sim().menus().popUps().empty()) << "no window, no menu";
    // There is one target for each preset and six for the fixed commands: new, duplicate, rename,
    // delete, import and export. With one user preset and two built-ins that makes 9.
    EXPECT_EQ(bar->actions().size(), controller.userPresets.get().size() + KeyboardPreset::builtIns().size() + 6)
        << "the targets are still replaced";

    anchorFrame = Rect(120, 400, 90, 24);
    bar->openMenu();
    ASSERT_EQ(sim().menus().popUps().size(), 1u);
    // As with other anchored menus, it opens 4 below the frame: 400 - 4 = 396, at the same left
    // edge of 120.
    EXPECT_EQ(sim().menus().popUps()[0].location, (Point{120, 396}));
    EXPECT_TRUE(sim().menus().choose(*sim().menus().popUps()[0].menu, "Import Preset\u2026"));
    sim().settle();
    EXPECT_EQ(calls, std::vector<std::string>{"import"});
}

TEST_F(PresetBarTest, TheNameSheetConfirmsOnlyANameWithTextAndHandsItOnAsTyped) {
    ASSERT_EQ(controller.userPresets.get().size(), 1u);
    // Occupies the plain proposal in another letter case, so that "My preset" counts as taken and
    // the sheet has to offer "My preset 2".
    controller.rename(controller.userPresets.get()[0].id, "my PRESET");
    bar->openCreateSheet();
    ASSERT_TRUE(bar->nameSheet.get());
    const auto& sheet = *bar->nameSheet.get();
    EXPECT_EQ(sheet.identity, "create");
    EXPECT_EQ(sheet.title, "New preset from current shortcuts");
    EXPECT_EQ(sheet.confirmLabel, "Create");
    EXPECT_EQ(sheet.name, "My preset 2") << "the proposal skips a name taken in any letter case";

    // The blanks go beyond ASCII: no-break space, ideographic space, line and paragraph separators
    // and the next-line control. A check for ASCII white space alone would accept some of these
    // names.
    for (const char* blank : {"", "   ", "\n\t \r", "\u00A0", "\u3000\u3000", "\u2028", " \u2029\u0085 "}) {
        bar->setSheetName(blank);
        EXPECT_FALSE(bar->nameSheet.get()->valid()) << blank;
        EXPECT_FALSE(bar->confirmSheet()) << "Return does nothing";
        EXPECT_TRUE(bar->nameSheet.get()) << "the sheet stays";
    }
    EXPECT_TRUE(calls.empty());
    // The outer spaces matter only to the validity check; the action gets the text with both of
    // them still in place.
    bar->setSheetName("  Night  ");
    EXPECT_TRUE(bar->confirmSheet());
    EXPECT_FALSE(bar->nameSheet.get());
    EXPECT_EQ(calls, std::vector<std::string>{"create [  Night  ]"});

    bar->openCreateSheet();
    bar->cancelSheet();
    EXPECT_FALSE(bar->nameSheet.get());
    EXPECT_EQ(calls.size(), 1u) << "cancelling calls nothing";
}

TEST_F(PresetBarTest, ThePopoverWaitsForSetupAndStaysClosedOnceClosed) {
    bar->barShown();
    sim().advance(5);
    EXPECT_FALSE(bar->showHint.get()) << "setup not completed";
    bar->barHidden();

    defaults().set("setupCompleted", PlistValue(true));
    // Hiding the bar after 0.5 s has to cancel the wait. Otherwise the further second would take
    // it past 0.6 s and the popover would open for a bar that is away.
    bar->barShown();
    sim().advance(0.5);
    bar->barHidden();
    sim().advance(1);
    EXPECT_FALSE(bar->showHint.get()) << "a showing shorter than 0.6 s";

    bar->barShown();
    // Steps to either side of the limit: 0.59 s is still too early, and 0.59 + 0.02 = 0.61 s is
    // past it. The half second from the earlier showing does not count.
    sim().advance(0.59);
    EXPECT_FALSE(bar->showHint.get());
    sim().advance(0.02);
    EXPECT_TRUE(bar->showHint.get());
    EXPECT_FALSE(defaults().boolean(ShortcutPresetBar::kHintShownKey)) << "showing it stores nothing";

    // The frame is needed for the menu that hintShowMe opens later; without it no menu would pop
    // up.
    anchorFrame = Rect(10, 300, 80, 24);
    bar->hintShowMe();
    EXPECT_FALSE(bar->showHint.get());
    EXPECT_TRUE(defaults().boolean(ShortcutPresetBar::kHintShownKey));
    EXPECT_TRUE(sim().menus().popUps().empty()) << "the menu opens on a later turn";
    sim().settle();
    EXPECT_EQ(sim().menus().popUps().size(), 1u);

    bar->barHidden();
    bar->barShown();
    // Two seconds is well past the 0.6 s wait and setup is complete, so only the stored key keeps
    // the popover closed.
    sim().advance(2);
    EXPECT_FALSE(bar->showHint.get()) << "never again once closed";
}

TEST_F(PresetBarTest, TheLatestNoticeStaysForEightSeconds) {
    bar->barShown();
    controller.notice = std::string("First");
    sim().advance(5);
    controller.notice = std::string("Second");
    // By now 12.9 s have passed since the first notice, whose eight seconds ran out on the way.
    // The second has stood for 7.9 s, and the next step takes it to 8.1 s.
    sim().advance(7.9);
    EXPECT_EQ(controller.notice.get(), "Second") << "the first notice's timer does not clear the second";
    sim().advance(0.2);
    EXPECT_FALSE(controller.notice.get());

    controller.notice = std::string("Third");
    bar->barHidden();
    sim().advance(10);
    EXPECT_EQ(controller.notice.get(), "Third") << "nothing is cleared while the bar is away";
    // A notice still standing when the bar comes back is timed again from here, so 8.1 s is enough
    // to clear it.
    bar->barShown();
    sim().advance(8.1);
    EXPECT_FALSE(controller.notice.get());
}

}  // namespace
}  // namespace kestrune
