/*
 * Checks how a key held by one owner is freed for another. freeKeyIssue says whether a key is fit
 * to be the owner's new one, assignmentConflict finds who holds the wanted key, and relocate moves
 * that owner to the new key. The usual path is to store a state, ask for the conflict, relocate it
 * and compare what is stored afterwards. Some tests build the conflict by hand instead, to
 * describe an owner that has changed or cannot be moved. All of them share the fixture's defaults,
 * where both the setup and the calls under test write.
 */
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"

#include "KeyboardConflictRows.hpp"
#include "KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

using testing::key;
using testing::KeyboardTest;
using testing::kCommand;
using testing::kOption;
using testing::kDevelopOnly;
using testing::kEveryModule;
using testing::kK;
using testing::kLibraryOnly;
using testing::kRemapID;
using FreeKeyIssue = KeyboardAssignments::FreeKeyIssue;

const RecordedShortcut kJ = key(38, kCommand, "J");

// Adds a counter of defaults changes to the keyboard fixture, so that a refusal can be shown to
// write nothing at all.
class RelocationTest : public KeyboardTest {
protected:
    void SetUp() override {
        // Delivery on the posting thread means the counter is already up to date when the call
        // that wrote returns, so a test can read it without waiting.
        observer_ = platform().notifications.addObserver(kUserDefaultsDidChangeNotification, nullptr,
                                                         DeliveryQueue::postingThread, [this](const Notification&) { ++writes_; });
    }
    // Builds a whole new state, so an argument left out stands for an empty list and not for the
    // value stored before.
    void apply(AssignedShortcuts commands, std::vector<KeyboardRemap> remaps = {}, std::vector<std::string> disabled = {}) {
        ShortcutStoreState state;
        state.commands = std::move(commands);
        state.remaps = std::move(remaps);
        state.disabled = std::move(disabled);
        store(state);
    }
    int writes() const { return writes_; }

private:
    int writes_ = 0;
    // Declared after writes_ and therefore destroyed before it, the counter that the callback
    // increments.
    ObserverHandle observer_;
};

TEST_F(RelocationTest, FreeKeyIssues) {
    apply({{kLibraryOnly, kK}, {kDevelopOnly, key(37, 0, "L")}, {"crop", key(2, kCommand, "D")}},
          {KeyboardRemap{kRemapID, key(1, kCommand, "S"), key(1, kOption, "S"), true, std::nullopt}}, {"crop"});
    // Comes after apply and gives Command-S a second owner beside the remap that starts from it.
    // The row "a command and a remap" needs both.
    KeyboardAssignments::save(key(1, kCommand, "S"), kEveryModule, defaults());

    struct Case {
        const char* name;
        RecordedShortcut offered;
        RecordedShortcut taking;
        std::optional<FreeKeyIssue> expected;
    };
    // Nothing holds kK or kJ in this state, so SameKey follows from comparing the two keys and not
    // from ownership. For other keys, every enabled owner counts whatever its module, several
    // titles are joined with a comma, and a remap owns its source but not its target. Modifiers
    // are compared by their full value, so an additional 0x100 makes a different key.
    const Case cases[] = {
        {"the taken key itself", kK, kK, KeyboardAssignments::SameKey{}},
        {"the taken key though free", kJ, kJ, KeyboardAssignments::SameKey{}},
        {"the same key with another modifier value is another key", key(40, kCommand | 0x100, "K"), kK, std::nullopt},
        {"an owner in another module still counts", key(37, 0, "L"), kK, KeyboardAssignments::UsedBy{"Auto tone"}},
        {"a system key", key(53, 0, "Esc"), kK, KeyboardAssignments::UsedBy{"System key / exit mode"}},
        {"a command and a remap", key(1, kCommand, "S"), kK, KeyboardAssignments::UsedBy{"Go to Library module, custom remap"}},
        {"only a remap's target", key(1, kOption, "S"), kK, std::nullopt},
        {"only a disabled command's key", key(2, kCommand, "D"), kK, std::nullopt},
        {"a hold key", key(13, 0, "W"), kK, KeyboardAssignments::UsedBy{"Exposure with pointer movement"}},
        {"a free key", kJ, kK, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyboardAssignments::freeKeyIssue(c.offered, c.taking, defaults()), c.expected) << c.name;
    }
}

TEST_F(RelocationTest, MovesACommandToTheNewKeyOnly) {
    apply({{kEveryModule, kK}});
    auto conflict = KeyboardAssignments::assignmentConflict(kK, KeyRole::source, "crop", std::nullopt, std::nullopt, defaults(), false);
    ASSERT_TRUE(conflict);
    EXPECT_TRUE(KeyboardAssignments::relocate(*conflict, kK, kJ, defaults()));
    // The whole map is compared: "crop", for which the key was wanted, is not in it. relocate only
    // frees the key, and assigning it is a separate step.
    EXPECT_EQ(stored().commands, (AssignedShortcuts{{kEveryModule, kJ}}));
}

TEST_F(RelocationTest, TheDisabledMarkStaysWithTheMovedCommand) {
    // The command being moved is kLibraryOnly, while the disabled mark belongs to "dust" on the
    // same key. The mark must neither get lost nor pass to the moved command, and the disabled
    // owner must not stop the move.
    ShortcutConflict conflict{"Switch to Loupe view", ShortcutConflict::Replacement::command(kLibraryOnly), {}, {}, false, false};
    apply({{kLibraryOnly, kK}, {"dust", kK}}, {}, {"dust"});
    EXPECT_TRUE(KeyboardAssignments::relocate(conflict, kK, kJ, defaults()));
    EXPECT_EQ(stored().commands.at(kLibraryOnly), kJ);
    EXPECT_EQ(stored().disabled, (std::vector<std::string>{"dust"}));
}

TEST_F(RelocationTest, ABroadScopeConflictCanBeMoved) {
    // A Develop command takes ⌘K with the scope of every module; the Library owner moves away.
    apply({{kLibraryOnly, kK}});
    auto conflict = KeyboardAssignments::assignmentConflict(kK, KeyRole::source, kDevelopOnly, std::nullopt,
                                                            ShortcutScope::everywhere(), defaults(), false);
    ASSERT_TRUE(conflict);
    // Without this flag the test would only repeat the plain move of a command.
    ASSERT_TRUE(conflict->broadScope);
    EXPECT_TRUE(KeyboardAssignments::relocate(*conflict, kK, kJ, defaults()));
    EXPECT_EQ(stored().commands.at(kLibraryOnly), kJ);
}

TEST_F(RelocationTest, AConflictSeenInANarrowScopeCanBeMovedBesideOwnersInOtherModules) {
    // The Develop owner is what a Develop assignment sees; a Library command holds ⌘K too.
    apply({{kLibraryOnly, kK}, {kDevelopOnly, kK}});
    // The scope is limited to Develop, so of the two owners of the key only the Develop one is
    // reported.
    auto conflict = KeyboardAssignments::assignmentConflict(kK, KeyRole::source, std::nullopt, std::nullopt,
                                                            ShortcutScope{{"develop"}, std::nullopt}, defaults(), false);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->title, "Auto tone");
    EXPECT_TRUE(KeyboardAssignments::relocate(*conflict, kK, key(17, kCommand, "T"), defaults()));
    EXPECT_EQ(stored().commands.at(kDevelopOnly), key(17, kCommand, "T"));
    // relocate moves the owner named in the conflict, not everyone who holds the key.
    EXPECT_EQ(stored().commands.at(kLibraryOnly), kK);
}

TEST_F(RelocationTest, MovesOnlyTheRemapsSource) {
    // The target shares key code 40 with the source and differs only in its modifier, so a move
    // that went by key code alone would show up. The text in the last field has to survive as
    // well.
    KeyboardRemap first{kRemapID, kK, key(40, kOption, "K"), true, "keep me"};
    KeyboardRemap second{*Uuid::parse("22222222-2222-4333-8444-555555555555"), key(1, 0, "S"), key(2, 0, "D"), true, std::nullopt};
    apply({}, {first, second});
    auto conflict = KeyboardAssignments::assignmentConflict(kK, KeyRole::source, "crop", std::nullopt, std::nullopt, defaults(), false);
    ASSERT_TRUE(conflict);
    EXPECT_TRUE(KeyboardAssignments::relocate(*conflict, kK, kJ, defaults()));
    KeyboardRemap moved = first;
    moved.source = kJ;
    // Comparing the full list also proves that the order and the second remap are unchanged.
    EXPECT_EQ(stored().remaps, (std::vector<KeyboardRemap>{moved, second}));
}

TEST_F(RelocationTest, RefusalsChangeNothing) {
    KeyboardRemap remap{kRemapID, kK, key(40, kOption, "K"), true, std::nullopt};
    // Both conflicts are made by hand and do not follow the store, so a row can pair them with a
    // state in which the owner has since moved or gone.
    const auto commandConflict = ShortcutConflict{"Go to Library module", ShortcutConflict::Replacement::command(kEveryModule), {}, {}, false, false};
    const auto remapConflict = ShortcutConflict{remap.description(), ShortcutConflict::Replacement::remap(kRemapID), "custom remap", {}, false, false};
    struct Case {
        const char* name;
        AssignedShortcuts commands;
        std::vector<KeyboardRemap> remaps;
        ShortcutConflict conflict;
        RecordedShortcut to;
    };
    // The first two rows fail on the new key, the next two because the named owner no longer holds
    // the old one. In the last three the conflict names no replacement, so there is nothing that
    // could be moved.
    const Case cases[] = {
        {"the new key is taken", {{kEveryModule, kK}, {kLibraryOnly, kJ}}, {}, commandConflict, kJ},
        {"the new key is the taken key", {{kEveryModule, kK}}, {}, commandConflict, kK},
        {"the remap was deleted", {}, {}, remapConflict, kJ},
        {"the command moved away meanwhile", {{kEveryModule, key(3, 0, "F")}}, {}, commandConflict, kJ},
        {"a hold key cannot move", {}, {}, ShortcutConflict{"Exposure with pointer movement", {}, {}, {}, false, false}, kJ},
        {"combined owners cannot move", {{kEveryModule, kK}}, {remap}, ShortcutConflict{"a, b", {}, "a, b", {}, false, false}, kJ},
        {"an advisory owner cannot move", {}, {remap}, ShortcutConflict{remap.description(), {}, "custom remap", {}, true, false}, kJ},
    };
    for (const auto& c : cases) {
        apply(c.commands, c.remaps);
        auto before = stored();
        // Read after apply, which writes too. The count catches a write that puts back equal
        // values, which comparing the states would miss.
        int writesBefore = writes();
        EXPECT_FALSE(KeyboardAssignments::relocate(c.conflict, kK, c.to, defaults())) << c.name;
        EXPECT_EQ(writes(), writesBefore) << c.name;
        EXPECT_EQ(stored(), before) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
