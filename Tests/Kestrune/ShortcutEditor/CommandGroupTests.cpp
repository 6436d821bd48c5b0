/*
 * Checks how a keyboard command finds its group in the shortcut editor from its id, its category
 * and the first title of its menu path. Commands made by hand and commands taken from the built-in
 * list go through the same commandGroup call, so a table row is an input with its expected group.
 * The last test takes its paths from a simulated Lightroom started in one language after another,
 * which ties the words the groups know to the menu titles really shown. Group titles are tested
 * too, because they also serve to look a group up.
 */
#include "Kestrune/ShortcutEditor/CommandGroup.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Simulator/SimulatedLightroomMenus.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using CommandGroupTest = testing::PlatformTest;

// Leaving out the path makes a command without a menu path, so that its id and category alone can
// settle the group. The title is the same for each command made here, so no expected group can
// hinge on it.
KeyboardCommand groupCommand(std::string id, std::string category, std::optional<std::vector<std::string>> path = std::nullopt) {
    KeyboardCommand made;
    made.id = std::move(id);
    made.title = "Title";
    made.category = std::move(category);
    made.menuPath = std::move(path);
    return made;
}

// An unknown id throws with that id as its message, so a renamed built-in command stops the test
// instead of being classified as an empty command. The result is a copy of the list's entry.
KeyboardCommand builtIn(const std::string& id) {
    for (const auto& each : KeyboardCommand::builtIn()) {
        if (each.id == id) return each;
    }
    throw std::out_of_range(id);
}

TEST_F(CommandGroupTest, TitlesAreTheKeysOfTheGroups) {
    std::vector<std::string> titles;
    // The titles are gathered in the order of kAllCommandGroups, so the comparison below pins that
    // order as well as the wording.
    for (auto group : kAllCommandGroups) {
        titles.emplace_back(title(group));
        // Going from group to title and back must return the same group, which also means that no
        // two groups can share a title.
        EXPECT_EQ(commandGroupFromTitle(title(group)), group);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Custom remaps", "Develop", "Library", "Files and export", "View and navigation",
                                                "Other commands", "Kestrune Quick Edit"}));
    // The lookup takes exact titles only: a lower-case first letter or one trailing space gives no
    // group.
    EXPECT_FALSE(commandGroupFromTitle("develop"));
    EXPECT_FALSE(commandGroupFromTitle("Develop "));
}

TEST_F(CommandGroupTest, TheClassifierRulesInOrder) {
    using Path = std::vector<std::string>;
    // This category names the Edit menu while menu.1 has the path "Datei" and is expected under
    // file, so the path's first title decides and not the menu named here.
    const std::string menuCategory = "Lightroom menu \u00b7 Edit";
    struct Case {
        KeyboardCommand command;
        CommandGroup group;
    };
    // Some rows fit more than one rule and so fix their order. "widget" has a File path but
    // belongs to kestrune, so the path does not have the first word there. menu.14 has a Help path
    // and still reaches editing through its category. Case is treated differently by source:
    // menu.2 matches with "FILE", while adobe.10, the category of menu.14 in lower case, falls
    // through to other.
    const std::vector<Case> cases = {
        {groupCommand("menu.1", menuCategory, Path{"Datei", "Exportieren..."}), CommandGroup::file},
        {groupCommand("menu.2", menuCategory, Path{"FILE", "Export"}), CommandGroup::file},
        // Folded like the menu titles: "Файл" and "Настройки" lose their breve and still meet the table.
        {groupCommand("menu.3", menuCategory, Path{"\u0424\u0430\u0439\u043b", "\u042d\u043a\u0441\u043f\u043e\u0440\u0442"}),
         CommandGroup::file},
        {groupCommand("menu.4", menuCategory, Path{"\u041d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438", "x"}),
         CommandGroup::editing},
        {groupCommand("menu.5", menuCategory, Path{"Photo", "Rotate Left (CCW)"}), CommandGroup::library},
        {groupCommand("menu.6", menuCategory, Path{"Metadata", "Keywords"}), CommandGroup::library},
        {groupCommand("menu.7", menuCategory, Path{"Library", "Find"}), CommandGroup::library},
        {groupCommand("menu.8", menuCategory, Path{"Develop", "Reset"}), CommandGroup::editing},
        {groupCommand("menu.9", menuCategory, Path{"Settings", "Copy Settings..."}), CommandGroup::editing},
        {groupCommand("menu.10", menuCategory, Path{"Tools", "Crop"}), CommandGroup::editing},
        {groupCommand("menu.11", menuCategory, Path{"View", "Loupe"}), CommandGroup::view},
        {groupCommand("menu.12", menuCategory, Path{"Window", "Secondary Display"}), CommandGroup::view},
        {groupCommand("menu.13", menuCategory, Path{"Edit", "Select All"}), CommandGroup::other},
        {groupCommand("menu.14", "Keys for working in the Develop module", Path{"Help", "x"}), CommandGroup::editing},
        {groupCommand("widget", "Kestrune", Path{"File", "x"}), CommandGroup::kestrune},
        {builtIn("autoWB"), CommandGroup::editing},
        {builtIn("masking"), CommandGroup::editing},
        {builtIn("loupe"), CommandGroup::view},
        {builtIn("previous"), CommandGroup::view},
        {builtIn("selectAll"), CommandGroup::other},
        {builtIn("updateAI"), CommandGroup::kestrune},
        {groupCommand("adobe.1", "Keys for rating and filtering photos"), CommandGroup::library},
        {groupCommand("adobe.2", "Keys for working with collections"), CommandGroup::library},
        {groupCommand("adobe.3", "Keys for managing photos and catalogs"), CommandGroup::library},
        {groupCommand("adobe.4", "Keys for comparing photos in the Library module"), CommandGroup::library},
        {groupCommand("adobe.5", "Keys for changing views and screen modes"), CommandGroup::view},
        {groupCommand("adobe.6", "Keys for working with panels"), CommandGroup::view},
        {groupCommand("adobe.7", "Keys for navigating modules"), CommandGroup::view},
        {groupCommand("adobe.8", "Keys for using a secondary window"), CommandGroup::view},
        {groupCommand("adobe.9", "Keys for using Help"), CommandGroup::other},
        {groupCommand("adobe.10", "keys for working in the develop module"), CommandGroup::other},  // case counts
    };
    for (const auto& c : cases) {
        // The title in a failure message is that of the expected group; the id tells which row
        // failed.
        EXPECT_EQ(commandGroup(c.command), c.group) << c.command.id << " " << title(c.group);
    }
}

// Lightroom's menus file their commands under the same group in each language Lightroom comes in:
// the top menus' titles are the words the groups know.
TEST_F(CommandGroupTest, LightroomsMenuCommandsFallInTheSameGroupInEachLanguage) {
    struct Case {
        const char* module;
        const char* item;  // its English path
        CommandGroup group;
    };
    // Photo/Create Virtual Copy is looked up in the Develop module and still expected under
    // library, so the group follows the menu's title and not the active module.
    const Case cases[] = {
        {"develop", "Develop/Auto Tone", CommandGroup::editing},
        {"develop", "Settings/Reset Crop", CommandGroup::editing},
        {"develop", "Tools/Crop", CommandGroup::editing},
        {"develop", "Photo/Create Virtual Copy", CommandGroup::library},
        {"develop", "File/Export...", CommandGroup::file},
        {"develop", "View/Loupe", CommandGroup::view},
        {"library", "Library/Find", CommandGroup::library},
        {"library", "Metadata/Copy Metadata...", CommandGroup::library},
        {"library", "Window/Minimize", CommandGroup::view},
    };
    auto& lightroom = sim().lightroom();
    // All languages are installed once, before the loop; a pass then only selects one of them.
    lightroom.install("14.1", SimulatedLightroomStrings::languages());
    for (const auto& language : SimulatedLightroomStrings::languages()) {
        // The language is set before start, and quit ends the pass, so each language gets a launch
        // of its own.
        lightroom.setAppleLanguages(std::vector<std::string>{language});
        lightroom.start();
        for (const auto& c : cases) {
            lightroom.setModule(c.module);
            // The English path is turned into the titles shown in the running language. It has to
            // be present before going on, since a missing path would make a command without a menu
            // and the failure text reads *path.
            const auto path = lightroom.menus().path(c.item);
            ASSERT_TRUE(path) << language << ": " << c.item;
            // The category is the same in each language and names no menu, so a differing result
            // can come only from the translated path.
            EXPECT_EQ(commandGroup(groupCommand("menu.1", "Lightroom menu", path)), c.group)
                << language << ": " << c.item << " shown as " << ::testing::PrintToString(*path);
        }
        lightroom.quit();
    }
}

}  // namespace
}  // namespace kestrune
