/*
 * Tests the search of the assignments page, which looks through commands, remaps, hold keys and
 * modifier roles by title, note and key. setSearch puts the text into the model, and searchResults
 * or listItems then runs it over the command list that is passed in. The entries behind it are
 * built at the first search and kept until something they are made from changes; the builds
 * counter makes that visible.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::key;

class SearchIndexTest : public testing::KeyboardTest {
protected:
    // The page is shown and the simulated work settled before the commands are listed, so every
    // test starts from the same loaded page.
    SearchIndexTest() {
        model = KeyboardAssignmentsModel::make("", true);
        model->pageShown();
        sim().settle();
        commands = model->listableCommands(index);
    }
    // The order matters: searchResults gets only the commands and takes the text from the model.
    ShortcutSearch::Results find(const std::string& query) {
        model->setSearch(query);
        return model->searchResults(commands);
    }
    // Joins the three groups into one list, best hits first, then hits by key, then by name. Ids
    // carry their kind as a prefix, such as "command:crop".
    static std::vector<std::string> hitIDs(const ShortcutSearch::Results& results) {
        std::vector<std::string> ids;
        for (const auto* group : {&results.bestHits, &results.keyHits, &results.nameHits}) {
            for (const auto& hit : *group) ids.push_back(hit.id);
        }
        return ids;
    }
    static bool found(const ShortcutSearch::Results& results, const std::string& id) {
        auto ids = hitIDs(results);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    std::shared_ptr<KeyboardAssignmentsModel> model;
    NativeKeyboardMenuMatching::Index index;
    std::vector<KeyboardCommand> commands;
};

TEST_F(SearchIndexTest, BuiltAtTheFirstKeystrokeAndAgainOnlyWhenItsInputsChange) {
    find("m");
    find("ma");
    find("mas");
    EXPECT_EQ(model->searchIndex.builds, 1);

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const auto remap = testing::remap(key(40, kControl, "K"), key(40, kCommand, "K"));
    // The changes pile up, and each differs from the state before it in one respect. The second
    // keeps crop and the number of keys and changes only the key; the note case keeps the remap
    // switched off so that only the note is new. Comparing counts would miss both.
    const std::vector<Change> changes = {
        {"a stored key", [&] { model->bindings = AssignedShortcuts{{"crop", key(40, kCommand, "K")}}; }},
        {"a new key of the same command", [&] { model->bindings = AssignedShortcuts{{"crop", key(37, kCommand, "L")}}; }},
        {"a remap", [&] { model->setRemaps({remap}); }},
        {"a remap switched off",
         [&] {
             auto off = remap;
             off.enabled = false;
             model->setRemaps({off});
         }},
        {"a remap's note",
         [&] {
             auto noted = remap;
             noted.enabled = false;
             noted.note = "Loupe";
             model->setRemaps({noted});
         }},
        {"a hold key", [&] { defaults().set("brushSizeScrubKey", PlistValue(std::int64_t{2})); }},
    };
    // Starts at the one build made by the three searches above. The first change brings it to 2
    // with "mask", and "maski" must leave it at 2.
    int builds = 1;
    for (const auto& change : changes) {
        change.make();
        find("mask");
        EXPECT_EQ(model->searchIndex.builds, ++builds) << change.name;
        find("maski");
        EXPECT_EQ(model->searchIndex.builds, builds) << change.name << ", then unchanged";
    }
}

TEST_F(SearchIndexTest, AMenuReadOfTheSameSizeInAnotherLanguageIsFoundByItsNewTitles) {
    auto menuCommand = [](std::vector<std::string> path) { return NativeKeyboardMenuEntry{std::move(path), std::nullopt, true}.command(); };
    auto english = menuCommand({"View", "Show Clipping"});
    auto german = menuCommand({"Ansicht", "Beschneidung zeigen"});
    // Adds one entry to a copy of the commands, so the English and the German list have the same
    // length.
    auto withMenu = [&](const KeyboardCommand& entry) {
        auto all = commands;
        all.push_back(entry);
        return all;
    };
    model->setSearch("clipping");
    EXPECT_TRUE(found(model->searchResults(withMenu(english)), "command:" + english.id));
    // Same counts, same keys: only the ids and titles tell the entries are stale.
    model->setSearch("beschneidung");
    auto results = model->searchResults(withMenu(german));
    EXPECT_TRUE(found(results, "command:" + german.id));
    EXPECT_FALSE(found(results, "command:" + english.id));
}

TEST_F(SearchIndexTest, WhatTheEntriesFind) {
    // Built in a lambda so that the remap can have its note set and still be const afterwards.
    const auto noted = [] {
        auto remap = testing::remap(key(40, kControl, "K"), key(40, kCommand, "K"));
        remap.note = "Loupe and clipping";
        return remap;
    }();
    const auto plain = testing::remap(key(37, kControl, "L"), key(37, kCommand, "L"));
    model->setRemaps({noted, plain});
    model->bindings = AssignedShortcuts{{"crop", key(31, kCommand, "O")}};

    auto masking = find("masking");
    EXPECT_TRUE(found(masking, "command:masking"));
    // The word is no part of the id: the role is found through the name of the key it is bound to.
    EXPECT_TRUE(found(find("command"), "fixed:autoSync")) << "Temporary Auto Sync by its modifier's name";
    EXPECT_TRUE(found(find("loupe"), "remap:" + noted.id.string())) << "a note's words";
    EXPECT_FALSE(found(find("loupe"), "remap:" + plain.id.string()));
    EXPECT_TRUE(found(find("\u2318O"), "command:crop")) << "by the stored key";
    EXPECT_TRUE(found(find("straighten"), "tool:cropHold"));

    // The entries in their order: commands, remaps, the five hold keys, the four roles.
    const auto& entries = model->searchIndex.entries;
    // Two remaps were set, so they take positions commands.size() and commands.size() + 1. The
    // hold keys start at + 2, and the last entry is the fourth role.
    ASSERT_EQ(entries.size(), commands.size() + 2 + 5 + 4);
    EXPECT_EQ(entries[commands.size()].id, "remap:" + noted.id.string());
    EXPECT_EQ(entries[commands.size()].title, "Remap \u2303K \u2192 \u2318K");
    EXPECT_EQ(entries[commands.size() + 2].id, "tool:exposure");
    EXPECT_EQ(entries[commands.size() + 2].title, "Exposure with pointer movement");
    EXPECT_EQ(entries.back().id, "fixed:fullSync");
    EXPECT_EQ(entries.back().title, "Synchronization");
    // Key texts are kept folded, so the expected text has to go through the same fold before
    // comparing.
    EXPECT_EQ(entries.back().keyText, std::vector<std::string>{ShortcutSearch::fold("\u2325 Option")});
}

TEST_F(SearchIndexTest, AnyTextSearchesSafely) {
    // Empty and blank text, a combining accent with no letter, an emoji, 10000 letters, Cyrillic,
    // and Latin mixed with Cyrillic. Even a text that finds nothing must give at least one row.
    for (const std::string& query : {std::string(""), std::string("   "), std::string("\u0301"), std::string("\U0001F600"),
                                     std::string(10000, 'a'), std::string("\u043c\u0430\u0441\u043a\u0430"), std::string("ctrl+\u043b")}) {
        model->setSearch(query);
        NativeKeyboardMenuMatching::Index none;
        auto list = model->listItems(commands, none);
        EXPECT_FALSE(list.empty()) << query.size();
    }
    // 30 rows, then show-more; a new text starts at 30 again.
    model->setSearch("e");
    auto list = model->listItems(commands, index);
    ASSERT_EQ(list.back().id(), "more:search");
    // Stands for a list already extended by show-more. The raised limit belongs to the old text,
    // so setSearch with a new one has to put it back to 30.
    model->searchLimit = 60;
    model->setSearch("ex");
    EXPECT_EQ(model->searchLimit.get(), 30);
}

}  // namespace
}  // namespace kestrune
