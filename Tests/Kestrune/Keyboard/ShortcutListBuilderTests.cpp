/*
 * Checks how search results and browsable groups are flattened into one list of items for display.
 * Search puts up to three sections under a shared limit, while browse builds the remap section,
 * the recent rows and then either the groups or just what is configured. Tests compare whole items
 * where the content matters and their ids where the identity of a row matters, since two different
 * items may have the same id.
 */
#include "Kestrune/Keyboard/ShortcutListBuilder.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Item = ShortcutListItem;
using Items = std::vector<Item>;
using Hit = ShortcutSearch::Hit;
using Group = ShortcutListBuilder::Group;

// Makes hits numbered from 0, so hits("b", 2) holds "b0" and "b1". Equal scores do no harm, as the
// builder receives lists that are already ordered.
std::vector<Hit> hits(const std::string& prefix, int count) {
    std::vector<Hit> made;
    for (int i = 0; i < count; ++i) {
        std::string id = prefix + std::to_string(i);
        made.push_back(Hit{"command:" + id, ShortcutSearch::Kind::command(id), 50, Hit::Via::name, false, id});
    }
    return made;
}

std::vector<std::string> itemIds(const Items& items) {
    std::vector<std::string> all;
    for (const auto& item : items) all.push_back(item.id());
    return all;
}

// The flag marks a label that follows other content; the first label of a list has it off.
Item label(const char* title, bool separated) { return Item{Item::Label{title, separated}}; }

TEST(ShortcutListBuilderTest, SearchSectionsShareOneLimit) {
    // 47 hits against a limit of 30: the 2 best and 5 key hits are taken first, which leaves 23
    // places for the 40 name hits.
    ShortcutSearch::Results results{hits("b", 2), hits("k", 5), hits("n", 40)};
    auto items = ShortcutListBuilder::search(results, 30);
    // Labels and the "more" item do not use up the limit, so 30 rows become 34 items.
    ASSERT_EQ(items.size(), 1u + 2 + 1 + 5 + 1 + 23 + 1);
    EXPECT_EQ(items[0], label("Best match", false));
    EXPECT_EQ(items[3], label("Keys and combinations", true));
    EXPECT_EQ(items[9], label("Commands", true));
    // 40 − 23 = 17 name hits are left over.
    EXPECT_EQ(items.back(), (Item{Item::More{std::nullopt, 17}}));
    EXPECT_EQ(items.back().id(), "more:search");

    // With no room for rows the section labels disappear too, and all 47 hits are behind the one
    // "more" item.
    EXPECT_EQ(ShortcutListBuilder::search(results, 0), (Items{Item{Item::More{std::nullopt, 47}}}));
    EXPECT_EQ(ShortcutListBuilder::search({}, 30), (Items{Item{Item::Empty{"No commands match this filter."}}}));

    // Without best matches the key section comes first, so its label must lose the separation.
    ShortcutSearch::Results noBest{{}, hits("k", 1), hits("n", 1)};
    EXPECT_EQ(ShortcutListBuilder::search(noBest, 30),
              (Items{label("Keys and combinations", false), Item{Item::Command{"k0", std::nullopt}},
                     label("Commands", true), Item{Item::Command{"n0", std::nullopt}}}));
}

TEST(ShortcutListBuilderTest, SearchHitsBecomeRowsOfTheirKind) {
    const Uuid remapID = Uuid::random();
    // The kind decides the row, not the hit's id text: "remap:x" becomes a row with remapID, and a
    // tool becomes a hold row.
    ShortcutSearch::Results results;
    results.nameHits = {
        Hit{"remap:x", ShortcutSearch::Kind::remap(remapID), 9, Hit::Via::key, true, "R"},
        Hit{"tool:wb", ShortcutSearch::Kind::tool("wb"), 9, Hit::Via::name, true, "W"},
        Hit{"fixed:relative", ShortcutSearch::Kind::fixed("relative"), 9, Hit::Via::name, true, "F"},
    };
    EXPECT_EQ(ShortcutListBuilder::search(results, 30),
              (Items{label("Commands", false), Item{Item::Remap{remapID}}, Item{Item::Hold{"wb", std::nullopt}},
                     Item{Item::Fixed{"relative", std::nullopt}}}));
}

TEST(ShortcutListBuilderTest, BrowsingEveryGroup) {
    const Uuid remapID = *Uuid::parse("0a000000-0000-4000-8000-00000000000b");
    std::vector<std::string> many;
    // 45 commands exceed the 30 that a group shows at first.
    for (int i = 0; i < 45; ++i) many.push_back("c" + std::to_string(i));
    std::vector<Group> groups{
        {"Develop", many, {"exposure"}, {"autoSync"}},
        {"Quick Edit", {}, {"wb"}, {}},
        {"Roles", {}, {}, {"relative"}},
        {"Nothing", {}, {}, {}},
    };
    // Only "Develop" is expanded. Command "c1" and the remap are also recent, so both appear twice
    // in the list.
    auto items = ShortcutListBuilder::browse(true, {remapID}, {RecentShortcut::command("c1"), RecentShortcut::remap(remapID)},
                                             groups, {"Develop"}, {}, {}, {}, {});
    auto all = itemIds(items);
    std::vector<std::string> start(all.begin(), all.begin() + 8);
    // The "recent:" prefix keeps the ids unique when a recent row repeats one further down.
    EXPECT_EQ(start, (std::vector<std::string>{"label:Custom remaps", "draft", "label:Recently added", "recent:command:c1",
                                               "recent:remap:0A000000-0000-4000-8000-00000000000B", "recent-divider",
                                               "remap:0A000000-0000-4000-8000-00000000000B", "header:Develop"}));
    // A header carries the id of its group's first row: a command if there is one, otherwise a
    // tool, otherwise a fixed role, as the two headers below show.
    EXPECT_EQ(items[7], (Item{Item::Header{"Develop", "command:c0"}}));
    EXPECT_EQ(items[8], (Item{Item::Command{"c0", "Develop"}}));
    // Command rows start at index 8, so the thirtieth, "c29", is at 8 + 29 = 37.
    EXPECT_EQ(items[37], (Item{Item::Command{"c29", "Develop"}}));
    // Hold and fixed rows are shown in full after the commands; the limit cuts commands only, and
    // 45 − 30 = 15 remain.
    EXPECT_EQ(items[38], (Item{Item::Hold{"exposure", "Develop"}}));
    EXPECT_EQ(items[39], (Item{Item::Fixed{"autoSync", "Develop"}}));
    EXPECT_EQ(items[40], (Item{Item::More{"Develop", 15}}));
    EXPECT_EQ(items[40].id(), "more:Develop");
    EXPECT_EQ(items[41], (Item{Item::Header{"Quick Edit", "tool:wb"}}));  // collapsed: only its header
    EXPECT_EQ(items[42], (Item{Item::Header{"Roles", "fixed:relative"}}));
    EXPECT_EQ(items[43], Item{Item::Spacer{}});
    // The group "Nothing" has no rows, so it gets no header and adds nothing to the count.
    EXPECT_EQ(items.size(), 44u);

    // A raised limit of 60 covers all 45 commands, so the "more" item goes away.
    auto raised = ShortcutListBuilder::browse(true, {}, {}, groups, {"Develop"}, {}, {}, {}, {{"Develop", 60}});
    EXPECT_EQ(std::count_if(raised.begin(), raised.end(), [](const Item& item) { return std::holds_alternative<Item::More>(item.value); }), 0);

    EXPECT_EQ(ShortcutListBuilder::browse(true, {}, {}, {}, {}, {}, {}, {}, {}),
              (Items{label("Custom remaps", false), Item{Item::Draft{}}, Item{Item::Spacer{}}}));
}

TEST(ShortcutListBuilderTest, BrowsingOnlyWhatIsConfigured) {
    // With the first argument false the groups are ignored, even an expanded one, and there is no
    // closing spacer.
    EXPECT_EQ(ShortcutListBuilder::browse(false, {}, {}, {{"Develop", {"x"}, {}, {}}}, {"Develop"}, {}, {}, {}, {}),
              (Items{label("Custom remaps", false), Item{Item::Draft{}}}));
    // Configured rows have no group name, because they stand under plain labels and not under a
    // group header.
    EXPECT_EQ(ShortcutListBuilder::browse(false, {}, {}, {}, {}, {"crop", "dust"}, {"exposure"}, {"autoSync"}, {}),
              (Items{label("Custom remaps", false), Item{Item::Draft{}}, label("Lightroom Shortcut Remapping", true),
                     Item{Item::Command{"crop", std::nullopt}}, Item{Item::Command{"dust", std::nullopt}},
                     label("Kestrune Quick Edit", true), Item{Item::Hold{"exposure", std::nullopt}},
                     Item{Item::Fixed{"autoSync", std::nullopt}}}));
}

TEST(ShortcutListBuilderTest, ShowMoreCaptionsAndItemEquality) {
    EXPECT_EQ(ShortcutListBuilder::moreLabel(12), "Show 12 more");
    EXPECT_EQ(ShortcutListBuilder::moreLabel(30), "Show 30 more");
    // Up to 30 remaining rows the caption gives the exact number; from 31 on it gives the step of
    // 30 and the total left.
    EXPECT_EQ(ShortcutListBuilder::moreLabel(31), "Show 30 more \u00B7 31 left");
    EXPECT_EQ(ShortcutListBuilder::moreLabel(45), "Show 30 more \u00B7 45 left");
    EXPECT_NE(label("A", true), label("A", false));
    // The separation flag takes part in equality but not in the id, so a label can change its look
    // and still be the same row.
    EXPECT_EQ(label("A", true).id(), label("A", false).id());
    EXPECT_EQ((Item{Item::Empty{"x"}}).id(), "empty");
}

}  // namespace
}  // namespace kestrune
