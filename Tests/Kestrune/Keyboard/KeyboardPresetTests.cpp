/*
 * Pins the content of the two built-in presets and what happens when they are applied. The first
 * tests compare the tables field by field, so an edit to a preset has to be repeated here. The
 * later ones apply a preset through the controller, which writes to the defaults, and read the
 * live keys back from there. The last test saves a menu catalog with translated titles first,
 * because applying a preset has to find its menu commands under the ids of that catalog.
 */
#include "Kestrune/Keyboard/KeyboardPreset.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/ShortcutStoreSnapshot.hpp"
#include "KeyboardTestSupport.hpp"
#include "Platform/Digest.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using testing::key;

// An id is "menu." followed by the SHA-256 of the menu titles joined with line breaks. Changing a
// title in the preset therefore changes the id, and the constant here must follow.
const std::string kClipping = "menu.3fbc47d4ec5c19ca8e69f3cf61267da5179426c440d989f83720585f5dd0ea38";
const std::string kOverlayMode = "menu.946aae8865a33e734e3675d03c5d2553124a9d7fea6a32e9036d2a3a129d9802";

class BuiltInPresetTest : public testing::KeyboardTest {
protected:
    // Stores the paths in the saved form, JSON text held as data, with no shortcut on the entries.
    // Call it before a preset is applied, or its menu keys have no translated items to land on.
    void saveMenuCatalog(const std::vector<std::vector<std::string>>& paths) {
        std::vector<NativeKeyboardMenuEntry> entries;
        for (const auto& path : paths) entries.push_back(NativeKeyboardMenuEntry{path, std::nullopt, true});
        std::string text = nlohmann::json(entries).dump();
        defaults().set(NativeKeyboardMenuEntry::kSavedKey, PlistValue(PlistValue::Data(text.begin(), text.end())));
    }
};

TEST_F(BuiltInPresetTest, TwoBuiltInsInTheirOrderWithTheirWords) {
    const auto& builtIns = KeyboardPreset::builtIns();
    ASSERT_EQ(builtIns.size(), 2u);
    EXPECT_EQ(builtIns[0].id, "builtin.two-hands");
    EXPECT_EQ(builtIns[0].name, "Kestrune Two Hands");
    EXPECT_EQ(builtIns[0].summary, "Edit like you are playing: both hands stay on the keys and the mouse.");
    EXPECT_EQ(builtIns[1].id, "builtin.default");
    EXPECT_EQ(builtIns[1].name, "Default");
    EXPECT_EQ(builtIns[1].summary, "Kestrune and Lightroom keys as they come.");
    EXPECT_EQ(builtIns[1].content, KeyboardPresetContent{});
}

TEST_F(BuiltInPresetTest, TwoHandsHoldsItsTablesFieldByField) {
    const auto& content = KeyboardPreset::twoHands().content;
    EXPECT_EQ(content.store.version, 2);
    EXPECT_TRUE(content.store.disabled.empty());
    const AssignedShortcuts commands{
        {"adobe.0842f73eb1169fe9a091", key(10, 0, "§")},
        {"adobe.13fd19e282cf4b2c4568", key(9, 0, "V")},
        {"crop", key(8, 0, "C")},
        {"dust", key(4, 0, "H")},
        {"masking", key(48, 0, "⇥")},
        {kClipping, key(17, 0, "T")},
        {kOverlayMode, key(1, 0, "S")},
    };
    EXPECT_EQ(content.store.commands, commands);

    // The menu ids are the SHA-256 of their paths.
    ASSERT_EQ(content.menuPaths.size(), 2u);
    // The first path is hashed as "View", a line break and "Show Clipping". The colon at the end
    // of "Mask Overlay Mode:" is part of the hashed text.
    for (const auto& [id, path] : content.menuPaths) {
        std::string joined;
        for (const auto& title : path) joined += (joined.empty() ? "" : "\n") + title;
        EXPECT_EQ(id, "menu." + Digest::sha256Hex(joined));
    }
    EXPECT_EQ(content.menuPaths.at(kClipping), (std::vector<std::string>{"View", "Show Clipping"}));
    EXPECT_EQ(content.menuPaths.at(kOverlayMode), (std::vector<std::string>{"Tools", "Mask Overlay", "Mask Overlay Mode:"}));

    struct Remap {
        const char* id;
        RecordedShortcut source;
        RecordedShortcut target;
    };
    const Remap remaps[] = {
        {"99CE50A3-88E7-4097-BFE2-5B77D2A665EB", key(14, 0, "E"), key(42, 0, "\\")},
        {"CEAC2A45-232E-493B-91AA-A1235C913EAF", key(2, 0, "D"), key(124, 0, "→")},
        {"80B8C586-C6D9-4357-973B-F9597AA016E9", key(0, 0, "A"), key(123, 0, "←")},
        {"3D959D74-D1A8-4B43-A9F8-70CC86AA7B68", key(3, 0, "F"), key(36, 0, "↩")},
        {"E0C65E4D-DA41-4BC0-A42E-CCA4152565CB", key(15, 0, "R"), key(31, 0, "O")},
    };
    // Stops the test on a wrong count, because the loop below indexes five entries without a
    // check. Remaps are compared by position, so their order is fixed as well.
    ASSERT_EQ(content.store.remaps.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& remap = content.store.remaps[i];
        EXPECT_EQ(remap.id.string(), remaps[i].id);
        EXPECT_EQ(remap.source, remaps[i].source);
        EXPECT_EQ(remap.target, remaps[i].target);
        EXPECT_TRUE(remap.enabled);
        EXPECT_FALSE(remap.note);
    }

    // The value types differ on purpose: key codes are numbers, labels are text, and the
    // activation caption is a dictionary that repeats the code 13 next to its label. Comparing the
    // whole map also catches an extra entry.
    const std::map<std::string, PresetValue> hold{
        {"correctionActivationKeyCode", PresetValue(13)},
        {"correctionActivationKeyCaption", PresetValue(PresetValue::Dictionary{{"code", 13}, {"label", "W"}})},
        {"correctionWBKey", PresetValue(12)},
        {"correctionWBLabel", PresetValue("Q")},
        {"correctionCropKey", PresetValue(7)},
        {"correctionCropLabel", PresetValue("X")},
    };
    EXPECT_EQ(content.hold, hold);
    EXPECT_EQ(content.cropCommitOnRepeat, true);
}

TEST_F(BuiltInPresetTest, ApplyingABuiltInAndCapturingGivesItsKeysBack) {
    // The preset has no value for this hold key. It is set beforehand to show that applying a
    // preset removes hold keys the preset does not name instead of leaving them behind.
    defaults().set("brushSizeScrubKey", PlistValue(1));
    KeyboardPresetController controller(defaults(), {}, false);

    controller.apply("builtin.two-hands");
    auto live = KeyboardPresetContent::capture(defaults());
    EXPECT_TRUE(live.sameKeys(KeyboardPreset::twoHands().content.resolved({})));
    // Five commands with fixed ids plus the two menu commands.
    EXPECT_EQ(live.store.commands.size(), 7u);
    EXPECT_FALSE(defaults().contains("brushSizeScrubKey"));
    EXPECT_EQ(controller.activeID.get(), "builtin.two-hands");

    controller.apply("builtin.default");
    live = KeyboardPresetContent::capture(defaults());
    EXPECT_TRUE(live.sameKeys(KeyboardPreset::factory().content));
    // Going back to the default preset means that the entries are absent, not that they hold some
    // standard value.
    for (const char* hold : ShortcutStoreSnapshot::holdKeyNames) EXPECT_FALSE(defaults().contains(hold));
    EXPECT_FALSE(defaults().contains("keyboard.cropCommitOnRepeat"));
}

TEST_F(BuiltInPresetTest, TheTwoHandsMenuKeysLandOnTranslatedMenuItems) {
    saveMenuCatalog({{"Ansicht", "Beschnitt anzeigen"}, {"Werkzeuge", "Maskenüberlagerung", "Maskenüberlagerungsmodus:"}});
    KeyboardPresetController controller(defaults(), {}, false);
    controller.apply("builtin.two-hands");
    auto commands = KeyboardAssignments::configured(defaults(), true);
    // The id comes from the translated path, so it differs from the constant for the English one.
    // The key must move to the new id, and the old id must not stay behind.
    auto translated = NativeKeyboardMenuEntry::idForPath({"Ansicht", "Beschnitt anzeigen"});
    auto overlay = NativeKeyboardMenuEntry::idForPath({"Werkzeuge", "Maskenüberlagerung", "Maskenüberlagerungsmodus:"});
    EXPECT_EQ(commands.at(translated), key(17, 0, "T"));
    EXPECT_EQ(commands.at(overlay), key(1, 0, "S"));
    EXPECT_FALSE(commands.count(kClipping));
    // The live keys still count as the preset's: the next sync changes nothing.
    defaults().set("panelX", PlistValue(1.0));
    // The value written just before has nothing to do with keys. The sync must still recognise the
    // live keys as the preset's own, although their menu ids are not the ones in the preset's
    // table.
    controller.syncWithLive();
    EXPECT_EQ(controller.activeID.get(), "builtin.two-hands");
    EXPECT_FALSE(controller.notice.get());
}

}  // namespace
}  // namespace kestrune
