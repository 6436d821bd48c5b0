/*
 * Checks who already owns a key when a user wants to assign it. Each test writes commands,
 * disabled ids, remaps and plain settings into the test defaults, then asks `KeyboardAssignments`
 * about one key. `assignmentConflict` gives the full structured answer, and a table of cases
 * covers its inputs; `conflict` gives only a name for the same kind of question. The expected
 * owners come from four sources: system keys, commands, remaps and hold keys.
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
using testing::kShift;
using testing::kDevelopOnly;
using testing::kEveryModule;
using testing::kK;
using testing::kLibraryOnly;
using testing::kMaskingTool;
using testing::kRemapID;
using testing::kSpotTool;

// Ids in the forms of catalog rows that name none.
const std::string kUnknownAdobe = "adobe.00000000000000000000";
// Same length of digits as the form requires, but matching no row. The two unknown ids behave
// differently below: as the source of a key, the unknown `adobe.` id is reported as "Saved
// assignment", while the unknown `menu.` id is not reported.
const std::string kUnknownMenu = "menu." + std::string(64, 'a');

const RecordedShortcut kOptionK = key(40, kOption, "K");
const Uuid kOtherRemapID = *Uuid::parse("99999999-2222-4333-8444-555555555555");

// Expected result for a single owning command: the replacement names that command's id, and the
// conflict is not advisory.
ShortcutConflict commandConflict(std::string title, std::string id, bool broad = false) {
    return {std::move(title), ShortcutConflict::Replacement::command(std::move(id)), {}, {}, false, broad};
}
// The title and labels are fixed, so this fits only remaps from ⌘K to ⌥K. An advisory conflict
// carries no replacement.
ShortcutConflict remapConflict(const Uuid& id, bool advisory = false) {
    return {"Remap ⌘K → ⌥K", advisory ? std::nullopt : std::optional(ShortcutConflict::Replacement::remap(id)),
            "custom remap", {"⌘K", "⌥K"}, advisory, false};
}
// For owners that offer nothing to replace: system keys, hold keys, and commands met in the target
// role.
ShortcutConflict plainConflict(std::string title, bool advisory = false) { return {std::move(title), {}, {}, {}, advisory, false}; }

// What a case puts in place before asking. The default initialisers let a case leave out trailing
// members.
struct Stored {
    AssignedShortcuts commands = {};
    std::vector<std::string> disabled = {};
    std::vector<KeyboardRemap> remaps = {};
    PlistValue::Dictionary settings = {};
};

class AssignmentConflictTest : public KeyboardTest {
protected:
    // Builds a new state on each call, so lists that a case leaves empty are stored empty. The
    // settings are only added, never cleared, which is why the case loop has to remove them
    // itself.
    void apply(const Stored& setup) {
        ShortcutStoreState state;
        state.commands = setup.commands;
        state.disabled = setup.disabled;
        state.remaps = setup.remaps;
        store(state);
        for (const auto& [k, v] : setup.settings) defaults().set(k, v);
    }
};

KeyboardRemap remapOf(const Uuid& id, RecordedShortcut source, RecordedShortcut target, bool enabled = true) {
    return KeyboardRemap{id, std::move(source), std::move(target), enabled, std::nullopt};
}

TEST_F(AssignmentConflictTest, OwnersOfAKeyByRoleScopeAndKind) {
    struct Case {
        const char* name;
        Stored setup;
        RecordedShortcut key;
        // A source key is the one pressed, a target key is what a remap turns into. In the target
        // role the cases expect system keys to be ignored and other owners to appear only as
        // advisories.
        KeyRole role;
        // The command being edited. It is skipped as an owner, and its modules and tool decide
        // which other commands overlap: a Library key is no conflict for a Develop command, nor is
        // a spot tool key for a masking one. With nothing excluded, the Library command is
        // reported.
        std::optional<std::string> excluding;
        // The remap being edited; its own source and target must not count against it.
        std::optional<Uuid> remapID;
        // A new scope for the edited command, used in place of its own. Widening a Develop command
        // to every module makes it meet the Library command on ⌘K, and that owner is marked as
        // broad.
        std::optional<ShortcutScope> scope;
        // Asks for owners that do not block the key as well. With ⌘K remapped to ⌥K, asking about
        // ⌥K as a source gives nothing when this is false and an advisory remap conflict when it
        // is true.
        bool advisory;
        // Empty when the key is free. With several owners the titles are joined by commas and the
        // replacement is left out, while the labels match the first owner's: none for a command
        // followed by a remap, ⌘K and ⌥K for two remaps.
        std::optional<ShortcutConflict> expected;
    };
    const ShortcutScope everywhere = ShortcutScope::everywhere();
    // Modifiers count exactly for commands and hold keys: ⌘K with an extra bit 0x100 is another
    // key, and Shift+W is not the hold key W. Escape is taken whatever the modifiers. Hold keys
    // come from settings, so storing 12 under `correctionWBKey` makes Q an owner. Storing 13 there
    // collides with the exposure key; the stored value is then passed over, and W reports exposure
    // alone rather than two owners.
    const std::vector<Case> cases = {
        {"Escape is a system key with any modifiers", {}, key(53, kShift, "Esc"), KeyRole::source, {}, {}, {}, false,
         plainConflict("System key / exit mode")},
        {"Caps Lock", {}, key(57, 0, "⇪"), KeyRole::source, {}, {}, {}, true, plainConflict("System key / exit mode")},
        {"Function, even over a command on it", {{{kEveryModule, key(63, 0, "fn")}}}, key(63, 0, "fn"), KeyRole::source, {},
         {}, {}, false, plainConflict("System key / exit mode")},
        {"no system key in the target role", {}, key(53, 0, "Esc"), KeyRole::target, {}, {}, {}, true, std::nullopt},
        {"disjoint modules", {{{kLibraryOnly, kK}}}, kK, KeyRole::source, kDevelopOnly, {}, {}, false, std::nullopt},
        {"a new scope of every module for a known command", {{{kLibraryOnly, kK}}}, kK, KeyRole::source, kDevelopOnly, {},
         everywhere, false, commandConflict("Switch to Loupe view", kLibraryOnly, true)},
        {"every module, nothing excluded", {{{kLibraryOnly, kK}}}, kK, KeyRole::source, {}, {}, {}, false,
         commandConflict("Switch to Loupe view", kLibraryOnly)},
        {"both in every module", {{{kEveryModule, kK}}}, kK, KeyRole::source, "widget", {}, {}, false,
         commandConflict("Go to Library module", kEveryModule)},
        {"disjoint Develop tools", {{{kMaskingTool, kK}, {kSpotTool, kK}}}, kK, KeyRole::source, kMaskingTool, {}, {}, false,
         std::nullopt},
        // Owners are named as the shortcut editor lists them: a built-in command by the documented
        // action it carries out, every title in its display form.
        {"a built-in command under its documented action", {{{"next", kK}}}, kK, KeyRole::source, {}, {}, {}, false,
         commandConflict("Filmstrip: next photo", "next")},
        {"a documented command in its display form", {{{"adobe.9fd49d4d39f7e7e87d75", kK}}}, kK, KeyRole::source, {}, {}, {},
         false, commandConflict("Open/close Masking", "adobe.9fd49d4d39f7e7e87d75")},
        {"a key of an unknown command", {{{kUnknownAdobe, kK}}}, kK, KeyRole::source, {}, {}, {}, false,
         commandConflict("Saved assignment", kUnknownAdobe)},
        {"a key of an unknown menu command", {{{kUnknownMenu, kK}}}, kK, KeyRole::source, {}, {}, {}, false, std::nullopt},
        {"a disabled command", {{{kEveryModule, kK}}, {kEveryModule}}, kK, KeyRole::source, "crop", {}, {}, false, std::nullopt},
        {"the edited command itself", {{{kEveryModule, kK}}}, kK, KeyRole::source, kEveryModule, {}, {}, false, std::nullopt},
        {"another modifier value", {{{kEveryModule, key(40, kCommand | 0x100, "K")}}}, kK, KeyRole::source, {}, {}, {}, false,
         std::nullopt},
        {"a remap's source", {{}, {}, {remapOf(kRemapID, kK, kOptionK)}}, kK, KeyRole::source, "crop", {}, {}, false,
         remapConflict(kRemapID)},
        {"a disabled remap", {{}, {}, {remapOf(kRemapID, kK, kOptionK, false)}}, kK, KeyRole::source, {}, {}, {}, true,
         std::nullopt},
        {"the edited remap", {{}, {}, {remapOf(kRemapID, kK, kOptionK)}}, kK, KeyRole::source, {}, kRemapID, {}, true,
         std::nullopt},
        {"a remap's target without advisories", {{}, {}, {remapOf(kRemapID, kK, kOptionK)}}, kOptionK, KeyRole::source, {},
         {}, {}, false, std::nullopt},
        {"a remap's target as advisory", {{}, {}, {remapOf(kRemapID, kK, kOptionK)}}, kOptionK, KeyRole::source, {}, {}, {},
         true, remapConflict(kRemapID, true)},
        {"a command and a remap combined", {{{kEveryModule, kK}}, {}, {remapOf(kRemapID, kK, kOptionK)}}, kK, KeyRole::source,
         {}, {}, {}, false,
         ShortcutConflict{"Go to Library module, Remap ⌘K → ⌥K", {}, "Go to Library module, custom remap", {}, false, false}},
        {"a broad-scope owner keeps its mark when combined",
         {{{kLibraryOnly, kK}}, {}, {remapOf(kRemapID, kK, kOptionK)}}, kK, KeyRole::source, kDevelopOnly, {}, everywhere,
         false, ShortcutConflict{"Switch to Loupe view, Remap ⌘K → ⌥K", {}, "Switch to Loupe view, custom remap", {}, false, true}},
        {"a hold key of the same code", {{}, {}, {}, {{"correctionWBKey", 12}}}, key(12, 0, "Q"), KeyRole::source, "exposure",
         {}, {}, false, plainConflict("White balance with pointer movement")},
        {"hold keys hold keys without modifiers only", {}, key(13, kShift, "W"), KeyRole::source, {}, {}, {}, false,
         std::nullopt},
        {"a white-balance key stored on the exposure key falls back: one owner",
         {{}, {}, {}, {{"correctionWBKey", 13}}}, key(13, 0, "W"), KeyRole::source, {}, {}, {}, false,
         plainConflict("Exposure with pointer movement")},
        {"a target key held by a command", {{{kLibraryOnly, kK}}}, kK, KeyRole::target, {}, {}, {}, true,
         plainConflict("Switch to Loupe view", true)},
        {"a target key held by a command, no advisories", {{{kLibraryOnly, kK}}}, kK, KeyRole::target, {}, {}, {}, false,
         std::nullopt},
        {"a target key held by an unknown menu command", {{{kUnknownMenu, kK}}}, kK, KeyRole::target, {}, {}, {}, true,
         plainConflict("Saved assignment", true)},
        {"a target key that is a remap's source", {{}, {}, {remapOf(kRemapID, kK, kOptionK)}}, kK, KeyRole::target, {}, {}, {},
         true, remapConflict(kRemapID, true)},
        {"a target key that is a hold key", {}, key(14, 0, "E"), KeyRole::target, {}, {}, {}, true,
         plainConflict("White balance with pointer movement", true)},
        {"two remaps to one target",
         {{}, {}, {remapOf(kRemapID, kK, kOptionK), remapOf(kOtherRemapID, key(1, 0, "S"), kOptionK)}}, kOptionK,
         KeyRole::target, {}, {}, {}, true,
         ShortcutConflict{"Remap ⌘K → ⌥K, Remap S → ⌥K", {}, "custom remap, custom remap", {"⌘K", "⌥K"}, true, false}},
    };
    for (const auto& c : cases) {
        // Must run before the query, since `assignmentConflict` reads everything from the
        // defaults.
        apply(c.setup);
        auto conflict = KeyboardAssignments::assignmentConflict(c.key, c.role, c.excluding, c.remapID, c.scope, defaults(),
                                                                c.advisory);
        EXPECT_EQ(conflict, c.expected) << c.name << ": got " << (conflict ? conflict->title : "nothing");
        // Without this, a stored `correctionWBKey` would carry over into later cases, such as the
        // one that expects white balance on code 14 with no setting of its own.
        for (const auto& [k, v] : c.setup.settings) defaults().remove(k);
    }
}

// Covers the string form of the query. The last argument selects the English form: a command's
// title reads the same either way here, while a remap gives "custom remap" or its full "Remap ⌘S →
// ⌥K".
TEST_F(AssignmentConflictTest, ConflictNamesTheOwnersForTheKeyPath) {
    Stored setup{{{kEveryModule, kK}, {kLibraryOnly, key(37, 0, "L")}}, {}, {remapOf(kRemapID, key(1, kCommand, "S"), kOptionK)}};
    apply(setup);
    EXPECT_EQ(KeyboardAssignments::conflict(kK, std::nullopt, std::nullopt, defaults(), false), "Go to Library module");
    EXPECT_EQ(KeyboardAssignments::conflict(kK, std::nullopt, std::nullopt, defaults(), true), "Go to Library module");
    // The only owner of ⌘K is the excluded command, so nothing is left to report.
    EXPECT_EQ(KeyboardAssignments::conflict(kK, kEveryModule, std::nullopt, defaults(), false), std::nullopt);
    EXPECT_EQ(KeyboardAssignments::conflict(key(1, kCommand, "S"), std::nullopt, std::nullopt, defaults(), true), "custom remap");
    EXPECT_EQ(KeyboardAssignments::conflict(key(1, kCommand, "S"), std::nullopt, std::nullopt, defaults(), false),
              "Remap ⌘S → ⌥K");
    // A remap's output does not stop anything from acting.
    EXPECT_EQ(KeyboardAssignments::conflict(kOptionK, std::nullopt, std::nullopt, defaults(), false), std::nullopt);
    // A Develop command's own key is not contested by a Library command on the same key.
    KeyboardAssignments::save(key(37, 0, "L"), kDevelopOnly, defaults());
    // Both commands now hold L. The Develop one is skipped as the excluded command, and the
    // Library one shares no module with it.
    EXPECT_EQ(KeyboardAssignments::conflict(key(37, 0, "L"), kDevelopOnly, std::nullopt, defaults(), false), std::nullopt);
    // Nothing in the setup uses Escape; the answer comes from the system key rule alone.
    EXPECT_EQ(KeyboardAssignments::conflict(key(53, 0, "Esc"), std::nullopt, std::nullopt, defaults(), false),
              "System key / exit mode");
}

// With no English title set, `english()` rewrites the title's wording, turning "Key already
// assigned" into "Shortcut already assigned". Once `englishTitle` is set, it is returned instead.
TEST_F(AssignmentConflictTest, EnglishFormPassesTitlesThroughTheWording) {
    ShortcutConflict conflict = plainConflict("Key already assigned: Crop");
    EXPECT_EQ(conflict.english(), "Shortcut already assigned: Crop");
    conflict.englishTitle = "custom remap";
    EXPECT_EQ(conflict.english(), "custom remap");
}

TEST_F(AssignmentConflictTest, AnUnreadableStoreLeavesOnlyHoldAndSystemKeys) {
    // A lone opening brace is incomplete JSON, so no commands or remaps can be read from it.
    defaults().set(ShortcutStore::kAssignmentsKey, testing::jsonData("{"));
    EXPECT_EQ(KeyboardAssignments::conflict(kK, std::nullopt, std::nullopt, defaults(), false), std::nullopt);
    // Hold keys are kept outside the assignments document, so W still has its owner when that
    // document cannot be parsed.
    EXPECT_EQ(KeyboardAssignments::conflict(key(13, 0, "W"), std::nullopt, std::nullopt, defaults(), false),
              "Exposure with pointer movement");
}

}  // namespace
}  // namespace kestrune
