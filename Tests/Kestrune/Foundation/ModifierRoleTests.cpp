/*
 * Checks the fixed texts, flag bits and setting keys tied to each modifier role, and the rule that
 * a role is held only when its setting is on and its bit is set. The settings tests write to the
 * simulated defaults and then ask again, since held() takes no store and has to find the same
 * values by itself. The text forms of the built-in shortcut actions are checked in the same
 * table-driven way.
 */
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Foundation/ShortcutAction.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using testing::PlatformTest;

TEST(ModifierRoleTest, CasesWithTheirWordsBitsAndSettings) {
    struct Case {
        ModifierRole role;
        const char* raw;
        const char* word;
        std::uint64_t bit;
        const char* setting;
    };
    // The row order is part of the check, because row i is compared with kAllModifierRoles[i]. The
    // loop runs over the rows, so a new role needs a row here to be covered.
    const Case cases[] = {
        {ModifierRole::autoSync, "autoSync", "command", 0x100000, "commandAutoSyncEnabled"},
        {ModifierRole::relative, "relative", "control", 0x40000, "relativeAdjustmentEnabled"},
        {ModifierRole::parameterSync, "parameterSync", "shift", 0x20000, "shiftParameterSyncEnabled"},
        {ModifierRole::fullSync, "fullSync", "option", 0x80000, "fullSyncModifierEnabled"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(kAllModifierRoles[i], c.role);
        EXPECT_EQ(toString(c.role), c.raw);
        EXPECT_EQ(modifierRoleFromString(c.raw), c.role);
        EXPECT_EQ(modifierWord(c.role), c.word);
        EXPECT_EQ(flagBit(c.role), c.bit);
        EXPECT_EQ(settingKey(c.role), c.setting);
    }
    // Parsing is case-sensitive and returns an empty result for unknown text instead of falling
    // back to some role.
    EXPECT_FALSE(modifierRoleFromString("AutoSync"));
    EXPECT_FALSE(modifierRoleFromString(""));
}

TEST(ModifierRoleTest, SymbolsOfModifierWords) {
    EXPECT_EQ(modifierRoleSymbol("command"), "⌘ Command");
    EXPECT_EQ(modifierRoleSymbol("control"), "⌃ Control");
    EXPECT_EQ(modifierRoleSymbol("option"), "⌥ Option");
    EXPECT_EQ(modifierRoleSymbol("shift"), "⇧ Shift");
    // The argument is the lower-case modifier word, not the role's own text. Anything else, even
    // with only the case changed, reads as "Off".
    EXPECT_EQ(modifierRoleSymbol("Command"), "Off");
    EXPECT_EQ(modifierRoleSymbol(""), "Off");
}

class ModifierRoleSettingsTest : public PlatformTest {};

TEST_F(ModifierRoleSettingsTest, HeldNeedsTheSwitchAndTheBit) {
    const std::uint64_t option = 0x80000;
    // 0x180000 is 0x100000 + 0x80000, Command and Option together. Additional modifiers don't stop
    // a role from being held, so both roles hold at once. Likewise 0x120000 is Command with Shift.
    const std::uint64_t commandOption = 0x180000;
    // Absent switches count as on.
    EXPECT_TRUE(held(ModifierRole::fullSync, option));
    EXPECT_TRUE(held(ModifierRole::fullSync, commandOption));
    EXPECT_TRUE(held(ModifierRole::autoSync, commandOption));
    EXPECT_FALSE(held(ModifierRole::autoSync, option));
    EXPECT_TRUE(held(ModifierRole::parameterSync, 0x120000));

    defaults().set("fullSyncModifierEnabled", false);
    // The Option bit is still set here; the switch alone turns the answer to false.
    EXPECT_FALSE(held(ModifierRole::fullSync, option));
    EXPECT_FALSE(enabled(ModifierRole::fullSync, defaults()));
    // The switch is read afresh on every call; numbers count as true when not zero.
    defaults().set("fullSyncModifierEnabled", 1);
    EXPECT_TRUE(held(ModifierRole::fullSync, option));
    defaults().set("fullSyncModifierEnabled", 0);
    EXPECT_FALSE(enabled(ModifierRole::fullSync, defaults()));
}

TEST(ShortcutActionTest, TextFormsAreTheBuiltInCommandIds) {
    // The order must match kAllShortcutActions, since both are walked with the same index.
    const char* raw[] = {"widget", "uprightAuto", "uprightOff", "autoExposure"};
    for (std::size_t i = 0; i < std::size(raw); ++i) {
        EXPECT_EQ(toString(kAllShortcutActions[i]), raw[i]);
        EXPECT_EQ(shortcutActionFromString(raw[i]), kAllShortcutActions[i]);
    }
    EXPECT_FALSE(shortcutActionFromString("library"));
    EXPECT_FALSE(shortcutActionFromString("Widget"));
}

}  // namespace
}  // namespace kestrune
