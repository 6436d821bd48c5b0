/*
 * Exercises the rules that turn a keyboard edit into updates of the recent list and into the key
 * rows of a dialog. Sets of remap ids and command ids from before and after the edit go into
 * recentChanges, whose added and removed lists are then handed to applying together with the
 * current recent list. There is no shared state: expected values are compared with plain return
 * values, so order inside a list matters as much as its content.
 */
#include "Kestrune/Keyboard/ShortcutEditRules.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kestrune {
namespace {

using Recent = std::vector<RecentShortcut>;

// The text must be a well-formed UUID, because the parse result is dereferenced without a check.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

const Uuid kLow = uuid("0A000000-0000-4000-8000-000000000000");
const Uuid kHigh = uuid("f0000000-0000-4000-8000-000000000000");  // upper-case text "F0…" sorts after "0A…"
const Uuid kOther = uuid("5B000000-0000-4000-8000-000000000000");

RecentShortcut recentCommand(const char* id) { return RecentShortcut::command(id); }
RecentShortcut recentRemap(const Uuid& id) { return RecentShortcut::remap(id); }

TEST(ShortcutEditRulesTest, RecentChangesListRemapsByTheirTextThenCommands) {
    // Arguments are remaps before, remaps after, commands before, commands after. "keep" is in
    // both command sets and so appears in neither result, while "zoom" and "alpha" come back
    // sorted although they go in unsorted.
    auto changes = ShortcutEditRules::recentChanges({kOther}, {kHigh, kLow}, {"crop", "dust", "keep"}, {"keep", "zoom", "alpha"});
    EXPECT_EQ(changes.added, (Recent{recentRemap(kLow), recentRemap(kHigh), recentCommand("alpha"), recentCommand("zoom")}));
    EXPECT_EQ(changes.removed, (Recent{recentRemap(kOther), recentCommand("crop"), recentCommand("dust")}));

    // A key that changed on a command that had one before and after is neither.
    auto none = ShortcutEditRules::recentChanges({kLow}, {kLow}, {"crop"}, {"crop"});
    EXPECT_TRUE(none.added.empty());
    EXPECT_TRUE(none.removed.empty());
    Recent recent{recentCommand("x")};
    // Empty changes must leave the list exactly as it was, so changing a key does not move its
    // row.
    EXPECT_EQ(ShortcutEditRules::applying(recent, none.added, none.removed), recent);
}

TEST(ShortcutEditRulesTest, RememberingKeepsTheNewestThreeOnce) {
    struct Case {
        const char* name;
        RecentShortcut item;
        Recent recent;
        Recent expected;
    };
    // The list runs from newest to oldest. Moving "b" to the front of a, b, c gives b, a, c, so
    // the other items keep their relative order.
    const Case cases[] = {
        {"into an empty list", recentCommand("a"), {}, {recentCommand("a")}},
        {"already listed moves to the front", recentCommand("b"), {recentCommand("a"), recentCommand("b"), recentCommand("c")},
         {recentCommand("b"), recentCommand("a"), recentCommand("c")}},
        {"a fourth drops the oldest", recentRemap(kLow), {recentCommand("a"), recentCommand("b"), recentCommand("c")},
         {recentRemap(kLow), recentCommand("a"), recentCommand("b")}},
        {"same id, other kind is another item", recentCommand("0A000000-0000-4000-8000-000000000000"), {recentRemap(kLow)},
         {recentCommand("0A000000-0000-4000-8000-000000000000"), recentRemap(kLow)}},
    };
    for (const auto& [name, item, recent, expected] : cases) {
        EXPECT_EQ(ShortcutEditRules::remembering(item, recent), expected) << name;
    }
}

TEST(ShortcutEditRulesTest, ApplyingRestoresRowsToTheFrontAndDropsRemovedOnes) {
    // Two remaps and a command added into a full list: the command first, then the remaps, newest text first.
    auto changes = ShortcutEditRules::recentChanges({}, {kLow, kHigh}, {}, {"crop"});
    // The added items go to the front one after another: kLow gives kLow, a, b; kHigh gives kHigh,
    // kLow, a; "crop" gives crop, kHigh, kLow. That is why the result is the reverse of the added
    // list.
    Recent full{recentCommand("a"), recentCommand("b"), recentCommand("c")};
    EXPECT_EQ(ShortcutEditRules::applying(full, changes.added, changes.removed),
              (Recent{recentCommand("crop"), recentRemap(kHigh), recentRemap(kLow)}));

    // Removed items leave; one both removed and added ends at the front.
    EXPECT_EQ(ShortcutEditRules::applying({recentCommand("a"), recentCommand("b"), recentCommand("c")}, {recentCommand("c")}, {recentCommand("a"), recentCommand("c")}),
              (Recent{recentCommand("c"), recentCommand("b")}));
}

TEST(ShortcutEditRulesTest, ItemsAreEqualByKindAndPayload) {
    // Five entries make three items. The remap UUIDs differ just in letter case, and "a" is
    // repeated, but a command with the remap's id text stays separate.
    std::unordered_set<RecentShortcut> items{recentRemap(kLow), recentRemap(*Uuid::parse("0a000000-0000-4000-8000-000000000000")),
                                             recentCommand("0A000000-0000-4000-8000-000000000000"), recentCommand("a"), recentCommand("a")};
    EXPECT_EQ(items.size(), 3u);
    EXPECT_FALSE(recentRemap(kLow) == recentCommand(kLow.string().c_str()));
}

TEST(ShortcutEditRulesTest, DialogRowsShowNewKeysAboveTheKeysInUse) {
    using Rows = std::vector<std::vector<std::string>>;
    // New keys that are all in use already give one row, in the order of the keys in use.
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌘K"}, {"⌘K", "⌥J"}), (Rows{{"⌘K", "⌥J"}}));
    // Order and repeats in the new keys do not count as a difference.
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌥J", "⌘K", "⌘K"}, {"⌘K", "⌥J"}), (Rows{{"⌘K", "⌥J"}}));
    // F5 is not in use yet, so the new keys get their own row above the old one.
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌘K", "F5"}, {"⌘K"}), (Rows{{"⌘K", "F5"}, {"⌘K"}}));
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌘K"}, {}), (Rows{{"⌘K"}}));
    EXPECT_EQ(ShortcutEditRules::dialogRows({}, {"⌘K"}), (Rows{{"⌘K"}}));
    // Two empty lists give no rows at all, not one empty row.
    EXPECT_EQ(ShortcutEditRules::dialogRows({}, {}), Rows{});
}

}  // namespace
}  // namespace kestrune
