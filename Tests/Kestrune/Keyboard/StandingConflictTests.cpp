/*
 * Checks which shortcuts already in the store clash with one another. Each table row is stored as
 * a complete state, then standingConflicts is asked for a map from row identifier to conflict.
 * Each conflict names the other owners of the key, not the row itself, so a clash between two
 * commands yields two entries that name each other.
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
using Conflicts = std::map<std::string, ShortcutConflict>;

// The identifier under which a remap appears in the result, where commands appear under their
// plain id.
const std::string kRemapRow = "remap:11111111-2222-4333-8444-555555555555";

// Takes the shown title and the English one separately because they can differ: the remap shows
// its keys in one and reads "custom remap" in the other. The remaining members stay empty or false
// in these cases.
ShortcutConflict standing(std::string title, std::string english) {
    return ShortcutConflict{std::move(title), {}, std::move(english), {}, false, false};
}
ShortcutConflict standing(const std::string& title) { return standing(title, title); }

class StandingConflictTest : public KeyboardTest {};

TEST_F(StandingConflictTest, RowsWhoseKeyAnotherOverlappingOwnerShares) {
    // The remap clashes through the key it listens to, kK, not through the key it sends.
    const KeyboardRemap remapOnK{kRemapID, kK, key(40, kOption, "K"), true, std::nullopt};
    KeyboardRemap disabledRemap = remapOnK;
    disabledRemap.enabled = false;
    struct Case {
        const char* name;
        AssignedShortcuts commands;
        std::vector<std::string> disabled;
        std::vector<KeyboardRemap> remaps;
        Conflicts expected;
        PlistValue::Dictionary settings = {};
    };
    // Sharing a key is not enough; the places where the owners work must overlap too. Library only
    // against Develop only gives nothing, while Library only against every module gives two
    // entries. A hold key counts as an owner against a command, even with no setting stored, but
    // gets no entry itself. In the last row just one enabled, known owner remains, so the map is
    // empty.
    const std::vector<Case> cases = {
        {"nothing stored, though two hold keys share a code", {}, {}, {}, {}, {{"correctionWBKey", 13}}},
        {"two commands in every module", {{kEveryModule, kK}, {"widget", kK}}, {}, {},
         {{kEveryModule, standing("Show/hide widget")}, {"widget", standing("Go to Library module")}}},
        {"Library and Develop only", {{kLibraryOnly, kK}, {kDevelopOnly, kK}}, {}, {}, {}},
        {"Library only and every module", {{kLibraryOnly, kK}, {kEveryModule, kK}}, {}, {},
         {{kLibraryOnly, standing("Go to Library module")}, {kEveryModule, standing("Switch to Loupe view")}}},
        {"disjoint Develop tools", {{kMaskingTool, kK}, {kSpotTool, kK}}, {}, {}, {}},
        {"a remap on a command's key", {{kDevelopOnly, kK}}, {}, {remapOnK},
         {{kDevelopOnly, standing("Remap ⌘K → ⌥K", "custom remap")}, {kRemapRow, standing("Auto tone")}}},
        {"a command on a hold key's code", {{kLibraryOnly, key(13, 0, "W")}}, {}, {},
         {{kLibraryOnly, standing("Exposure with pointer movement")}}},
        {"the same code with Shift is another key", {{kLibraryOnly, key(13, kShift, "W")}}, {}, {}, {}},
        {"three owners, names sorted", {{"widget", kK}, {kEveryModule, kK}, {"allSync", kK}}, {}, {},
         {{"allSync", standing("Go to Library module, Show/hide widget")},
          {kEveryModule, standing("Show/hide widget, Sync all settings")},
          {"widget", standing("Go to Library module, Sync all settings")}}},
        {"disabled owners and unknown ids are nobody",
         {{kEveryModule, kK}, {"widget", kK}, {"adobe.00000000000000000000", kK}}, {"widget"}, {disabledRemap}, {}},
    };
    for (const auto& c : cases) {
        ShortcutStoreState state;
        state.commands = c.commands;
        state.disabled = c.disabled;
        state.remaps = c.remaps;
        store(state);
        for (const auto& [k, v] : c.settings) defaults().set(k, v);
        EXPECT_EQ(KeyboardAssignments::standingConflicts(defaults()), c.expected) << c.name;
        // All cases share one defaults store, and storing the next state is not relied on to clear
        // these separate settings, so they are removed here.
        for (const auto& [k, v] : c.settings) defaults().remove(k);
    }
}

}  // namespace
}  // namespace kestrune
