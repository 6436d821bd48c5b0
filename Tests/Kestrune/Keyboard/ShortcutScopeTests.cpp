/*
 * Covers where a shortcut acts and which command wins when several are candidates for one key. A
 * scope is a set of modules plus an optional set of tools; it is matched against the current
 * module and tool, or compared with another scope for overlap. Commands derive their scope from
 * their modules, required tool and contextual tools, and from which rows of a group have keys. The
 * resolve tests then combine that scope with the order of the command ids.
 */
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/ShortcutScope.hpp"

#include "KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

using ScopeNames = std::set<std::string>;
using Text = std::optional<std::string>;

// An empty module set means every module. Tools work the other way round: a missing set means no
// limit, while an empty set admits no tool, so the two must not be swapped.
ShortcutScope scope(ScopeNames modules, std::optional<ScopeNames> tools = std::nullopt) { return ShortcutScope{std::move(modules), std::move(tools)}; }

TEST(ShortcutScopeTest, MatchRule) {
    struct Case {
        ShortcutScope scope;
        Text module;
        Text tool;
        bool matches;
    };
    // Module and tool must both fit. In the last row "library" is one of the modules and "dust"
    // one of the tools, so it matches; a tool limit never matches when the current tool is
    // unknown.
    const std::vector<Case> cases = {
        {ShortcutScope::everywhere(), std::nullopt, std::nullopt, true},
        {ShortcutScope::everywhere(), "print", "crop", true},
        {scope({"develop"}), "develop", std::nullopt, true},
        {scope({"develop"}), "library", std::nullopt, false},
        {scope({"develop"}), std::nullopt, std::nullopt, false},  // no module known: only every-module scopes
        {scope(ScopeNames{}, ScopeNames{"masking"}), "develop", "masking", true},
        {scope(ScopeNames{}, ScopeNames{"masking"}), "develop", "dust", false},
        {scope(ScopeNames{}, ScopeNames{"masking"}), "develop", std::nullopt, false},
        {scope(ScopeNames{}, ScopeNames{}), "develop", "masking", false},  // a present empty tool set admits nothing
        {scope(ScopeNames{}, ScopeNames{}), std::nullopt, std::nullopt, false},
        {scope({"develop", "library"}, ScopeNames{"masking", "dust"}), "library", "dust", true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.scope.matches(c.module, c.tool), c.matches) << "case " << i;
    }
}

TEST(ShortcutScopeTest, OverlapRuleIsSymmetric) {
    struct Case {
        ShortcutScope a;
        ShortcutScope b;
        bool overlaps;
    };
    // This empty set is used in both positions below: as modules it stands for all of them, as
    // tools it stands for none.
    const ScopeNames every;
    const ScopeNames library{"library"};
    const ScopeNames develop{"develop"};
    const ScopeNames masking{"masking"};
    const ScopeNames dust{"dust"};
    const ScopeNames maskingAndDust{"masking", "dust"};
    // Two scopes overlap if their modules can meet and their tools can meet. An empty tool set
    // overlaps a scope without a tool limit, yet not another empty tool set, so a scope need not
    // overlap even itself. In the last row the tools could meet, but "develop" and "library" share
    // no module.
    const std::vector<Case> cases = {
        {scope(develop), scope(library), false},
        {scope(every), scope(library), true},
        {scope({"library", "develop"}), scope({"develop", "print"}), true},
        {scope(every, masking), scope(every), true},
        {scope(every, masking), scope(every, dust), false},
        {scope(every, maskingAndDust), scope(every, dust), true},
        {scope(every, every), scope(every), true},
        {scope(every, every), scope(every, every), false},
        {scope(every, every), scope(every, masking), false},
        {scope(develop, masking), scope(library), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps) << "case " << i;
        // Checking both directions catches a rule that looks at the empty or missing set on one
        // side only.
        EXPECT_EQ(c.b.overlaps(c.a), c.overlaps) << "case " << i;
    }
}

KeyboardCommand scopedCommand(std::string id, std::vector<std::string> modules, Text requiredTool = std::nullopt) {
    KeyboardCommand made;
    made.id = std::move(id);
    // Reads made.id because the parameter was moved from in the line before.
    made.title = made.id;
    made.modules = std::move(modules);
    made.requiredTool = std::move(requiredTool);
    return made;
}

TEST(CommandScopeTest, ScopeTakesModulesAndTheContextualToolsBeforeTheRequiredTool) {
    // No modules and no required tool give the scope that acts everywhere.
    EXPECT_EQ(scopedCommand("menu.x", {}).scope(AssignedShortcuts{}), ShortcutScope::everywhere());
    // The repeated "library" collapses, because a scope holds a set.
    EXPECT_EQ(scopedCommand("a", {"library", "develop", "library"}).scope(AssignedShortcuts{}), scope({"library", "develop"}));
    EXPECT_EQ(scopedCommand("a", {"develop"}, "crop").scope(AssignedShortcuts{}), scope({"develop"}, ScopeNames{"crop"}));
    // This id has contextual tools of its own, and they replace the required tool: "dust" is
    // admitted although the command names just "masking".
    EXPECT_EQ(scopedCommand("adobe.4c9588641e3a346703da", {"develop"}, "masking").scope(AssignedShortcuts{}), scope({"develop"}, ScopeNames{"masking", "dust"}));
}

TEST(ResolveTest, ChoosesByIdOrderThenScope) {
    // The prefixes "a." and "b." fix the id order, so each case can show whether order or scope
    // decided.
    const auto libraryA = scopedCommand("a.library", {"library"});
    const auto developB = scopedCommand("b.develop", {"develop"});
    const auto everyA = scopedCommand("a.every", {});
    const auto maskingA = scopedCommand("a.masking", {"develop"}, "masking");
    const auto toolFreeB = scopedCommand("b.any", {"develop"});
    const auto brushA = scopedCommand("adobe.4c9588641e3a346703da", {"develop"}, "masking");

    struct Case {
        const char* name;
        std::vector<KeyboardCommand> candidates;
        Text module;
        Text tool;
        std::optional<std::string> expected;
    };
    // The candidates are tried in id order, whatever order they are passed in, and the first whose
    // scope matches wins. With tool "crop", "a.masking" comes first but does not fit, so "b.any"
    // is taken. If nothing matches, the first id is still returned, which is why a lone library
    // command is found in "develop".
    const Case cases[] = {
        {"no candidate", {}, "develop", std::nullopt, std::nullopt},
        {"a single candidate wherever it acts", {libraryA}, "develop", std::nullopt, "a.library"},
        {"the matching one", {developB, libraryA}, "develop", std::nullopt, "b.develop"},
        {"the first matching in id order", {developB, libraryA}, "library", std::nullopt, "a.library"},
        {"none matches: the first in id order", {developB, libraryA}, std::nullopt, std::nullopt, "a.library"},
        {"no preference for the narrower scope", {developB, everyA}, "develop", std::nullopt, "a.every"},
        {"a tool mismatch passes over", {toolFreeB, maskingA}, "develop", "crop", "b.any"},
        {"contextual tools beat the required tool", {toolFreeB, brushA}, "develop", "dust", "adobe.4c9588641e3a346703da"},
        {"contextual tools without a known tool", {toolFreeB, brushA}, "develop", std::nullopt, "b.any"},
        {"contextual tools with another tool", {toolFreeB, brushA}, "develop", "crop", "b.any"},
        {"adobe ids sort before plain words", {scopedCommand("crop", {}), scopedCommand("adobe.9", {})}, "develop", std::nullopt, "adobe.9"},
    };
    for (const auto& c : cases) {
        auto resolved = KeyboardAssignments::resolve(c.candidates, {}, c.module, c.tool);
        // An empty candidate list gives no command, so the result is tested before its id is read.
        EXPECT_EQ(resolved ? std::optional<std::string>(resolved->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(ResolveTest, GroupedRowsActInTheWholeGroupUnlessAnotherRowHasAKey) {
    // "Rotate photo right (clockwise)" in Library and in Develop are one action.
    const auto rotateLibrary = scopedCommand("adobe.d0a40a00bc9b0bf91e6c", {"library"});
    // Its id sorts after the "adobe." one, so it can win only if the rotate command does not match
    // in "develop".
    const auto developOnly = scopedCommand("b.develop", {"develop"});
    AssignedShortcuts onlyLibrary{{"adobe.d0a40a00bc9b0bf91e6c", testing::key(30, testing::kCommand, "]")}};
    // The command lists "library" alone, yet it matches in "develop", because its row is the one
    // in the group that has a key.
    auto resolved = KeyboardAssignments::resolve({developOnly, rotateLibrary}, onlyLibrary, "develop", std::nullopt);
    EXPECT_EQ(resolved->id, "adobe.d0a40a00bc9b0bf91e6c");

    AssignedShortcuts both = onlyLibrary;
    // Once the other row of the group has a key, the library row is limited to its own module
    // again. It no longer matches in "develop", and the second id wins.
    both["adobe.123a4a326f2b82913851"] = testing::key(1, 0, "S");
    resolved = KeyboardAssignments::resolve({developOnly, rotateLibrary}, both, "develop", std::nullopt);
    EXPECT_EQ(resolved->id, "b.develop");
}

}  // namespace
}  // namespace kestrune
