#include "Kestrune/Keyboard/ShortcutEditRules.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kestrune {
namespace {

using Recent = std::vector<RecentShortcut>;

Uuid uuid(const char* text) { return *Uuid::parse(text); }

const Uuid kLow = uuid("0A000000-0000-4000-8000-000000000000");
const Uuid kHigh = uuid("f0000000-0000-4000-8000-000000000000");  // upper-case text "F0…" sorts after "0A…"
const Uuid kOther = uuid("5B000000-0000-4000-8000-000000000000");

RecentShortcut command(const char* id) { return RecentShortcut::command(id); }
RecentShortcut remap(const Uuid& id) { return RecentShortcut::remap(id); }

TEST(ShortcutEditRulesTest, RecentChangesListRemapsByTheirTextThenCommands) {
    auto changes = ShortcutEditRules::recentChanges({kOther}, {kHigh, kLow}, {"crop", "dust", "keep"}, {"keep", "zoom", "alpha"});
    EXPECT_EQ(changes.added, (Recent{remap(kLow), remap(kHigh), command("alpha"), command("zoom")}));
    EXPECT_EQ(changes.removed, (Recent{remap(kOther), command("crop"), command("dust")}));

    // A key that changed on a command that had one before and after is neither.
    auto none = ShortcutEditRules::recentChanges({kLow}, {kLow}, {"crop"}, {"crop"});
    EXPECT_TRUE(none.added.empty());
    EXPECT_TRUE(none.removed.empty());
    Recent recent{command("x")};
    EXPECT_EQ(ShortcutEditRules::applying(recent, none.added, none.removed), recent);
}

TEST(ShortcutEditRulesTest, RememberingKeepsTheNewestThreeOnce) {
    struct Case {
        const char* name;
        RecentShortcut item;
        Recent recent;
        Recent expected;
    };
    const Case cases[] = {
        {"into an empty list", command("a"), {}, {command("a")}},
        {"already listed moves to the front", command("b"), {command("a"), command("b"), command("c")},
         {command("b"), command("a"), command("c")}},
        {"a fourth drops the oldest", remap(kLow), {command("a"), command("b"), command("c")},
         {remap(kLow), command("a"), command("b")}},
        {"same id, other kind is another item", command("0A000000-0000-4000-8000-000000000000"), {remap(kLow)},
         {command("0A000000-0000-4000-8000-000000000000"), remap(kLow)}},
    };
    for (const auto& [name, item, recent, expected] : cases) {
        EXPECT_EQ(ShortcutEditRules::remembering(item, recent), expected) << name;
    }
}

TEST(ShortcutEditRulesTest, ApplyingRestoresRowsToTheFrontAndDropsRemovedOnes) {
    // Two remaps and a command added into a full list: the command first, then the remaps, newest text first.
    auto changes = ShortcutEditRules::recentChanges({}, {kLow, kHigh}, {}, {"crop"});
    Recent full{command("a"), command("b"), command("c")};
    EXPECT_EQ(ShortcutEditRules::applying(full, changes.added, changes.removed),
              (Recent{command("crop"), remap(kHigh), remap(kLow)}));

    // Removed items leave; one both removed and added ends at the front.
    EXPECT_EQ(ShortcutEditRules::applying({command("a"), command("b"), command("c")}, {command("c")}, {command("a"), command("c")}),
              (Recent{command("c"), command("b")}));
}

TEST(ShortcutEditRulesTest, ItemsAreEqualByKindAndPayload) {
    std::unordered_set<RecentShortcut> items{remap(kLow), remap(*Uuid::parse("0a000000-0000-4000-8000-000000000000")),
                                             command("0A000000-0000-4000-8000-000000000000"), command("a"), command("a")};
    EXPECT_EQ(items.size(), 3u);
    EXPECT_FALSE(remap(kLow) == command(kLow.string().c_str()));
}

TEST(ShortcutEditRulesTest, DialogRowsShowNewKeysAboveTheKeysInUse) {
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌘K"}, {"⌘K", "⌥J"}), (Rows{{"⌘K", "⌥J"}}));
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌥J", "⌘K", "⌘K"}, {"⌘K", "⌥J"}), (Rows{{"⌘K", "⌥J"}}));
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌘K", "F5"}, {"⌘K"}), (Rows{{"⌘K", "F5"}, {"⌘K"}}));
    EXPECT_EQ(ShortcutEditRules::dialogRows({"⌘K"}, {}), (Rows{{"⌘K"}}));
    EXPECT_EQ(ShortcutEditRules::dialogRows({}, {"⌘K"}), (Rows{{"⌘K"}}));
    EXPECT_EQ(ShortcutEditRules::dialogRows({}, {}), Rows{});
}

}  // namespace
}  // namespace kestrune
