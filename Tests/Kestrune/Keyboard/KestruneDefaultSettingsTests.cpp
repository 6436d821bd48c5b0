/*
 * Checks what a reset to default settings writes, removes and leaves alone, and how two related
 * settings are read. `values()` and `clearedKeys()` describe the reset as data, and `apply`
 * carries it out on a settings store. The fixture tests first fill that store with values that
 * differ from the expected outcome, so a step that did nothing would be noticed. The last two
 * tests cover a switch with a fallback value and defaults that are registered without being
 * stored.
 */
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"

#include "Support/PlatformTest.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using testing::PlatformTest;

TEST(KestruneDefaultSettingsValuesTest, TheResetTableHoldsThirtySixTypedValues) {
    auto values = KestruneDefaultSettings::values();
    EXPECT_EQ(values.size(), 36u);
    // The samples mix booleans, integers, reals and a string, because the table's values are
    // typed.
    const std::pair<const char*, PlistValue> samples[] = {
        {"highlightParameters", true},         {"showAutoSyncHint", false},
        {"correctionExposureDoubleTapEnabled", false}, {"correctionWBDoubleTapEnabled", false},
        {"brushSizeScrubSensitivity", 260.0},  {"widgetTransparency", 0.04},
        {"widgetEditingFadeDelay", 2.0},       {"correctionCropKey", 7},
        {"correctionWBKey", 14},               {"correctionActivationKeyCode", 13},
        {"removeQueueShortcut", "optionRight"}, {"syncExcludeRetouch", true},
    };
    for (const auto& [key, value] : samples) {
        // Ends the test on a missing key before `at` would throw.
        ASSERT_TRUE(values.count(key)) << key;
        EXPECT_EQ(values.at(key), value) << key;
    }
}

TEST(KestruneDefaultSettingsValuesTest, ClearedKeysListTheOlderCommandKeysThenTheFixedOnes) {
    const auto& keys = KestruneDefaultSettings::clearedKeys();
    // 18 older command keys followed by 29 fixed ones. The assertion also protects the indexing
    // below, where 17 is the last of the first block and 18 the first of the second.
    ASSERT_EQ(keys.size(), 18u + 29u);
    EXPECT_EQ(keys.front(), "keyboard.command.crop");
    EXPECT_EQ(keys[17], "keyboard.command.updateAI");
    EXPECT_EQ(keys[18], "syncExclusionOptions");
    EXPECT_EQ(keys.back(), "keyboard.presets.active");
    // These four actions must be absent under the `keyboard.command.` prefix but listed under
    // `shortcut.`, and a count of exactly 1 rules out duplicates too.
    for (const char* action : {"widget", "uprightAuto", "uprightOff", "autoExposure"}) {
        EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string("keyboard.command.") + action), 0) << action;
        EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string("shortcut.") + action), 1) << action;
    }
}

// The keys set here meet three fates: some are removed, some are overwritten with a default, and
// the panel position, setup flag, menu catalog and backup survive unchanged.
TEST_F(PlatformTest, ResetRemovesOlderKeysWritesValuesAndKeepsEverythingElse) {
    auto& d = defaults();
    d.set("keyboard.command.crop", "x");
    d.set("keyboard.command.someoneElse", "x");
    d.set("keyboard.presets.v1", PlistValue::Data{1, 2});
    d.set("keyboard.presets.active", "Mine");
    d.set("relativeAdjustmentEnabled", false);
    d.set("fullSyncModifierEnabled", false);
    // Stored as the opposite of the value expected after the reset, as is `widgetHidden` below, so
    // leaving either untouched would fail.
    d.set("commandAutoSyncEnabled", false);
    d.set("widgetHidden", true);
    d.set("panelX", 12.0);
    d.set("panelY", 34.0);
    d.set("setupCompleted", true);
    d.set("keyboard.menuCatalog.v1", PlistValue::Data{9});
    d.set("keyboard.assignments.legacyBackup.v1", PlistValue::Data{7});

    KestruneDefaultSettings::apply(d);

    for (const char* gone : {"keyboard.command.crop", "keyboard.command.someoneElse", "keyboard.presets.v1",
                             "keyboard.presets.active", "relativeAdjustmentEnabled", "fullSyncModifierEnabled"}) {
        EXPECT_FALSE(d.contains(gone)) << gone;
    }
    EXPECT_EQ(d.object("commandAutoSyncEnabled"), PlistValue(true));
    // Not set beforehand in this test, so the value can only come from the reset; the same goes
    // for `correctionWBSensitivity`.
    EXPECT_EQ(d.object("shiftParameterSyncEnabled"), PlistValue(true));
    EXPECT_EQ(d.object("widgetHidden"), PlistValue(false));
    EXPECT_EQ(d.object("correctionWBSensitivity"), PlistValue(200.0));
    EXPECT_EQ(d.object("panelX"), PlistValue(12.0));
    EXPECT_EQ(d.object("panelY"), PlistValue(34.0));
    EXPECT_EQ(d.object("setupCompleted"), PlistValue(true));
    EXPECT_EQ(d.object("keyboard.menuCatalog.v1"), PlistValue(PlistValue::Data{9}));
    EXPECT_EQ(d.object("keyboard.assignments.legacyBackup.v1"), PlistValue(PlistValue::Data{7}));

    // The reset does not just delete the assignments: it leaves a version 2 document with empty
    // lists, and that must parse as JSON.
    auto stored = d.data("keyboard.assignments.v2");
    ASSERT_TRUE(stored);
    auto json = nlohmann::json::parse(stored->begin(), stored->end());
    EXPECT_EQ(json.at("version"), 2);
    EXPECT_TRUE(json.at("commands").empty());
    EXPECT_TRUE(json.at("disabled").empty());
    EXPECT_TRUE(json.at("remaps").empty());
}

// Numbers are accepted as well as booleans: 0 and 0.0 read as false, 1 and 2 as true. An absent
// value or a string falls back to true, so even "no" leaves the switch on.
TEST_F(PlatformTest, CommandDoubleTapSwitchReadsOnlyBooleans) {
    struct Case {
        std::optional<PlistValue> stored;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, true},     {PlistValue(false), false}, {PlistValue(true), true}, {PlistValue(0), false},
        {PlistValue(1), true},    {PlistValue(2), true},      {PlistValue("no"), true}, {PlistValue(0.0), false},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            defaults().set("commandDoubleTapAutoSyncEnabled", *c.stored);
        } else {
            // Clears whatever an earlier case stored, so the absent case does not depend on its
            // place in the list.
            defaults().remove("commandDoubleTapAutoSyncEnabled");
        }
        EXPECT_EQ(KestruneDefaultSettings::commandDoubleTapEnabled(defaults()), c.expected)
            << (c.stored ? c.stored->toXml() : "absent");
    }
}

TEST_F(PlatformTest, ExclusionDefaultsNeverOverrideAStoredChoice) {
    // Stores a choice opposite to the default. It also ensures that the persistent domain exists
    // when the last line dereferences it.
    defaults().set("syncExcludeCrop", false);
    KestruneDefaultSettings::registerExclusionDefaults(defaults());
    EXPECT_FALSE(defaults().boolean("syncExcludeCrop"));
    EXPECT_TRUE(defaults().boolean("syncExcludeTransform"));
    EXPECT_TRUE(defaults().boolean("syncExcludeRetouch"));
    // The registered value can be read through `boolean`, yet must not appear among the stored
    // settings; otherwise a default could no longer be told from a user's choice.
    EXPECT_FALSE(defaults().persistentDomain("com.kestrune.app")->count("syncExcludeTransform"));
}

}  // namespace
}  // namespace kestrune
