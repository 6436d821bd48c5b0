/*
 * Checks what can be derived from a command record: its plug-in action, the tool it toggles, the
 * Develop tools it depends on and the spellings under which its menu title may appear. Cases take
 * a real row through builtInNamed() or build one with documented(), which fills in just the id and
 * title. The plug-in action has two layers: the command's own sdkAction() gives the plain action,
 * and KeyboardAssignments::sdkAction() turns the three tools into their toggle form.
 */
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/KeyboardPresetMenuTitles.hpp"
#include "Kestrune/Foundation/KeyboardToolToggle.hpp"

#include "KeyboardTestSupport.hpp"

namespace kestrune {
namespace {

// Everything but the id and title keeps its default, so any action or tool found for such a
// command must come from one of those two.
KeyboardCommand documented(std::string title, std::string id = "adobe.00000000000000000001") {
    KeyboardCommand command;
    command.id = std::move(id);
    command.title = std::move(title);
    return command;
}

// An unknown id throws, so a misspelt id in a case fails at once instead of testing the wrong row.
// The result refers into the list from builtIn(), which therefore has to outlive the call.
const KeyboardCommand& builtInNamed(const std::string& id) {
    for (const auto& command : KeyboardCommand::builtIn()) {
        if (command.id == id) return command;
    }
    throw std::out_of_range(id);
}

TEST(BuiltInCommandsTest, TwentyTwoInFixedOrderWithTheirKinds) {
    const std::vector<std::string> ids = {
        "crop", "masking", "dust", "loupe", "next", "previous", "library", "develop", "autoTone", "autoWB", "selectAll",
        "selectNone", "ratingUp", "ratingDown", "widget", "uprightAuto", "uprightOff", "autoExposure", "recordedSync",
        "recordedNoMasks", "allSync", "updateAI"};
    const auto& builtIn = KeyboardCommand::builtIn();
    // This must be an assertion that stops the test: the loop below indexes builtIn by the
    // positions of ids and would run past a shorter list.
    ASSERT_EQ(builtIn.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto& command = builtIn[i];
        EXPECT_EQ(command.id, ids[i]);
        // Positions 0 to 13, "crop" to "ratingDown", are the plug-in's commands; "widget" at
        // position 14 starts the eight own ones. Inserting a command in the middle shifts this
        // boundary.
        bool pluginCommand = i < 14;
        EXPECT_EQ(command.native, pluginCommand) << command.id;
        EXPECT_EQ(command.category, pluginCommand ? "Common Lightroom commands" : "Kestrune") << command.id;
        EXPECT_FALSE(command.documentedShortcut || command.requiredTool || command.unavailableReason || command.menuPath);
        EXPECT_TRUE(command.modules.empty());
        // The plug-in carries out the fourteen under their id; the eight own actions have no plug-in action.
        EXPECT_EQ(command.sdkAction(), pluginCommand ? std::optional<std::string>(command.id) : std::nullopt);
    }
    EXPECT_EQ(builtInNamed("dust").title, "Remove");
    EXPECT_EQ(builtInNamed("uprightAuto").title, "Transform — Auto");
}

TEST(BuiltInCommandsTest, PluginActionsOfDocumentedTitles) {
    // Titles must match to the letter: "Auto Tone" and "Go to library module" give nothing. For
    // star ratings the part after the long dash must be a digit, which is copied into the action
    // as written, so a non-Latin digit stays as it is. A hyphen in place of the dash or a longer
    // title does not match.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Auto tone", "autoTone"},
        {"Auto white balance", "autoWB"},
        {"Select all photos", "selectAll"},
        {"Deselect all photos", "selectNone"},
        {"Increase rating by one star", "ratingUp"},
        {"Decrease rating by one star", "ratingDown"},
        {"Filmstrip: next photo", "next"},
        {"Filmstrip: previous photo", "previous"},
        {"Go to Library module", "library"},
        {"Go to Develop module", "develop"},
        {"Go to Web module", "web"},
        {"Go to library module", std::nullopt},
        {"Go to Library", std::nullopt},
        {"Set star rating — 5", "rating5"},
        {"Set star rating — 0", "rating0"},
        {"Set star rating — ٣", "rating٣"},
        {"Set star rating — x", std::nullopt},
        {"Set star rating - 5", std::nullopt},
        {"Set star rating and go to next photo — 5", std::nullopt},
        {"Remove star rating", "rating0"},
        {"Auto Tone", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [title, action] : cases) EXPECT_EQ(documented(title).sdkAction(), action) << title;

    // For a native command the id is the action and the title is ignored; otherwise this one would
    // give "autoTone".
    auto native = documented("Auto tone", "ratingUp");
    native.native = true;
    EXPECT_EQ(native.sdkAction(), "ratingUp");
}

TEST(BuiltInCommandsTest, ToolTogglesSendTheirToggleAction) {
    EXPECT_EQ(builtInNamed("crop").sdkAction(), "crop");
    // The same command gives "crop" from its own sdkAction() but "cropToggle" here. Commands that
    // are not tools pass through unchanged, and "widget" has no action in either layer.
    EXPECT_EQ(KeyboardAssignments::sdkAction(builtInNamed("crop")), "cropToggle");
    EXPECT_EQ(KeyboardAssignments::sdkAction(builtInNamed("dust")), "dustToggle");
    EXPECT_EQ(KeyboardAssignments::sdkAction(builtInNamed("masking")), "maskingToggle");
    EXPECT_EQ(KeyboardAssignments::sdkAction(builtInNamed("library")), "library");
    EXPECT_EQ(KeyboardAssignments::sdkAction(builtInNamed("widget")), std::nullopt);
    EXPECT_EQ(KeyboardAssignments::sdkAction(documented("Remove star rating")), "rating0");
}

TEST(BuiltInCommandsTest, ContextualDevelopToolsOfSixCommands) {
    using Tools = std::set<std::string>;
    // The title "x" means nothing, so the tools are found by id alone.
    EXPECT_EQ(documented("x", "adobe.3a2076bb62ef2f17b760").contextualDevelopTools(), Tools{"masking"});
    EXPECT_EQ(documented("x", "adobe.e02d9f0cef667d0f8311").contextualDevelopTools(), Tools{"masking"});
    for (const char* id : {"adobe.4c9588641e3a346703da", "adobe.06e1b9706dd5a2f266c4", "adobe.6c1a1a4211bcd1e2c53e",
                           "adobe.bf31d6a72e704118da52"}) {
        EXPECT_EQ(documented("x", id).contextualDevelopTools(), (Tools{"masking", "dust"})) << id;
    }
    // An id outside the six gives no value, which is not the same as an empty set of tools.
    EXPECT_EQ(documented("x", "adobe.166b3f1a6a053f2274b2").contextualDevelopTools(), std::nullopt);
}

TEST(BuiltInCommandsTest, ToolToggleOfACommand) {
    EXPECT_EQ(assignedCommand(builtInNamed("crop")), KeyboardToolToggle::crop);
    EXPECT_EQ(assignedCommand(builtInNamed("dust")), KeyboardToolToggle::remove);
    EXPECT_EQ(assignedCommand(builtInNamed("masking")), KeyboardToolToggle::masking);
    EXPECT_EQ(assignedCommand(builtInNamed("loupe")), std::nullopt);
    // Documented commands carry no built-in id, so here the tool is recognised by its exact title.
    EXPECT_EQ(assignedCommand(documented("Select the Crop tool (from any module)")), KeyboardToolToggle::crop);
    EXPECT_EQ(assignedCommand(documented("Select the Spot Removal tool")), KeyboardToolToggle::remove);
    auto masking = documented("Open / close Masking");
    EXPECT_EQ(assignedCommand(masking), KeyboardToolToggle::masking);
    // Same title, but now with a menu path: a command that comes from a menu must not be taken for
    // a tool toggle.
    masking.menuPath = std::vector<std::string>{"Tools", "Open / close Masking"};
    EXPECT_EQ(assignedCommand(masking), std::nullopt);
}

class MenuTitleVariantsTest : public testing::KeyboardTest {};

TEST_F(MenuTitleVariantsTest, VariantsOfKnownAndUnknownTitles) {
    // The list starts with the title as given, followed by the title without its trailing colon.
    // The translations are looked up by that second form.
    auto mask = KeyboardCommand::menuTitleVariants("Mask Overlay Mode:");
    std::vector<std::string> expected{"Mask Overlay Mode:", "Mask Overlay Mode", "Режим наложения маски",
                                      "Maskenüberlagerungsmodus"};
    const auto& localized = KeyboardPresetMenuTitles::localized().at("Mask Overlay Mode");
    expected.insert(expected.end(), localized.begin(), localized.end());
    EXPECT_EQ(mask, expected);
    // The expected list above is built from the same table as the result, so it cannot notice a
    // wrong table. These two searches check its content directly: a form with a colon, and the
    // French one with a no-break space before the colon.
    EXPECT_NE(std::find(mask.begin(), mask.end(), "Режим наложения маски:"), mask.end());
    EXPECT_NE(std::find(mask.begin(), mask.end(), "Mode d'incrustation de masque\u00A0:"), mask.end());
    // The sizes are pinned so that a translation lost from the table, or added to it, shows up
    // here.
    EXPECT_EQ(KeyboardPresetMenuTitles::localized().at("Show Clipping").size(), 19u);
    EXPECT_EQ(localized.size(), 15u);

    // Repeats are kept. A title without a colon appears twice even when no translation is known,
    // so callers must not expect the variants to be distinct.
    EXPECT_EQ(KeyboardCommand::menuTitleVariants("Nothing Known"), (std::vector<std::string>{"Nothing Known", "Nothing Known"}));
    EXPECT_EQ(KeyboardCommand::menuTitleVariants("Remove"), (std::vector<std::string>{"Remove", "Remove", "Remove", "Entfernen"}));
}

TEST_F(MenuTitleVariantsTest, CatalogTranslationsServeTitlesTheMenuLabelsLack) {
    // The colon is removed before the catalog is searched too, so "Auto tone:" finds the
    // translations of "Auto tone".
    EXPECT_EQ(KeyboardCommand::menuTitleVariants("Auto tone:"),
              (std::vector<std::string>{"Auto tone:", "Auto tone", "Автотон", "Automatischer Tonwert"}));
    // The fixed menu labels take precedence over the catalog translations.
    EXPECT_EQ(KeyboardCommand::menuTitleVariants("Crop"),
              (std::vector<std::string>{"Crop", "Crop", "Обрезка", "Freistellen"}));
}

}  // namespace
}  // namespace kestrune
