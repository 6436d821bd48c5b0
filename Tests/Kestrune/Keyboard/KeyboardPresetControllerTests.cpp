/*
 * Drives the controller that keeps a list of user presets and one active id in step with the live
 * keyboard settings. A live change only queues a sync, so a case makes its changes, calls settle()
 * to let the sync run and then compares the controller's list with the stored one. An active user
 * preset takes the change in; with a built-in active, the controller selects a user preset with
 * the same keys or saves a copy. Calls such as apply(), duplicate() and remove() act at once and
 * may write the live settings themselves.
 */
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "KeyboardTestSupport.hpp"

#include <nlohmann/json.hpp>

#include <functional>

namespace kestrune {
namespace {

using testing::key;
using testing::kCommand;
using PresetNames = std::vector<std::string>;

// live() and stored() show the settings in force, names() the controller's own list and
// storedPresets() the list in the defaults. Most cases check that these agree.
class KeyboardPresetControllerTest : public testing::KeyboardTest {
protected:
    // The label and modifier are fixed, so two calls with the same id and code store equal keys.
    // Several cases use this to return to the exact keys of an earlier preset.
    void assign(const std::string& id, std::uint16_t code) { KeyboardAssignments::save(key(code, kCommand, "K"), id, defaults()); }
    // Disabled commands are included because a preset's content holds their keys as well; without
    // them the comparisons would fail once a command is disabled.
    AssignedShortcuts live() { return KeyboardAssignments::configured(defaults(), true); }
    static PresetNames names(const KeyboardPresetController& controller) {
        PresetNames all;
        for (const auto& preset : controller.userPresets.get()) all.push_back(preset.name);
        return all;
    }
    // A missing list reads as empty, but a list that does not decode throws and fails the test, so
    // damaged data cannot pass for an empty list.
    std::vector<KeyboardPreset> storedPresets() {
        auto data = defaults().data(KeyboardPresetController::kPresetsKey);
        if (!data) return {};
        return nlohmann::json::parse(data->begin(), data->end()).get<std::vector<KeyboardPreset>>();
    }
    // Writes past the controller, which is how the cases play another writer of the same setting.
    void storePresets(const std::vector<KeyboardPreset>& presets) {
        std::string text = nlohmann::json(presets).dump();
        defaults().set(KeyboardPresetController::kPresetsKey, PlistValue(PlistValue::Data(text.begin(), text.end())));
    }
    static KeyboardPreset userPreset(std::string id, std::string name, AssignedShortcuts commands = {}) {
        KeyboardPreset preset{std::move(id), std::move(name), std::nullopt, {}};
        preset.content.store.commands = std::move(commands);
        return preset;
    }
};

TEST_F(KeyboardPresetControllerTest, TheFirstStartSavesTheLiveSettingsAsMyPreset) {
    // Assigned before the controller exists, because its constructor is what captures the live
    // settings into the first preset.
    assign("crop", 40);
    KeyboardPresetController controller(defaults());
    ASSERT_EQ(names(controller), PresetNames{"My preset"});
    const auto& first = controller.userPresets->front();
    // The id is "user." followed by a UUID, so substr(5) skips exactly the prefix. Comparing the
    // rest with its parsed and printed form fixes the spelling.
    EXPECT_EQ(first.id.rfind("user.", 0), 0u);
    EXPECT_TRUE(Uuid::parse(first.id.substr(5)));
    EXPECT_EQ(first.id.substr(5), Uuid::parse(first.id.substr(5))->string());  // upper-case form
    EXPECT_FALSE(first.summary);
    EXPECT_EQ(first.content.store.commands, live());
    EXPECT_EQ(controller.activeID.get(), first.id);
    // There is no settle() before this: the constructor itself has to store the new list and the
    // active id.
    EXPECT_EQ(storedPresets(), controller.userPresets.get());
    EXPECT_EQ(defaults().string(KeyboardPresetController::kActiveKey), first.id);
}

TEST_F(KeyboardPresetControllerTest, LoadsStoredPresetsWithoutBuiltInIdsAndMendsAStaleActiveID) {
    // The first entry carries a built-in id and must be dropped on loading, or it would stand
    // beside the real built-in.
    storePresets({userPreset("builtin.default", "Default"), userPreset("user.A", "Travel"), userPreset("user.B", "Studio")});
    defaults().set(KeyboardPresetController::kActiveKey, PlistValue("user.gone"));
    KeyboardPresetController controller(defaults());
    EXPECT_EQ(names(controller), (PresetNames{"Travel", "Studio"}));
    // No preset is called "user.gone", so the first one left after the filtering, "user.A",
    // becomes active.
    EXPECT_EQ(controller.activeID.get(), "user.A");

    // A built-in id is a valid active id although no stored preset has it, so it must not be
    // mended like the stale one above.
    defaults().set(KeyboardPresetController::kActiveKey, PlistValue("builtin.two-hands"));
    KeyboardPresetController second(defaults(), {}, false);
    EXPECT_EQ(second.activeID.get(), "builtin.two-hands");
}

TEST_F(KeyboardPresetControllerTest, AnActiveUserPresetFollowsEveryLiveChange) {
    KeyboardPresetController controller(defaults());
    assign("crop", 40);
    assign("dust", 41);
    sim().settle();
    ASSERT_EQ(controller.userPresets->size(), 1u);
    EXPECT_EQ(controller.userPresets->front().content.store.commands, live());
    EXPECT_EQ(storedPresets().front().content.store.commands, live());
    // A notice belongs to the saving of a copy. Following changes into the active user preset
    // happens silently.
    EXPECT_FALSE(controller.notice.get());
}

TEST_F(KeyboardPresetControllerTest, ChangesWithABuiltInActiveAreSavedAsACopyWithANotice) {
    KeyboardPresetController controller(defaults());
    controller.apply("builtin.default");
    assign("crop", 40);
    sim().settle();
    EXPECT_EQ(names(controller), (PresetNames{"My preset", "Default copy"}));
    // The copy is added at the end and becomes active, so later changes go into it and the
    // built-in stays as it is.
    EXPECT_EQ(controller.activeID.get(), controller.userPresets->back().id);
    EXPECT_EQ(controller.notice.get(), "Saved as \u201CDefault copy\u201D.");

    // Applying a preset clears the old notice. The next change, dust alone, matches no preset
    // because "Default copy" holds crop. A second copy is needed, and its name gets a number since
    // the first is taken.
    controller.apply("builtin.default");
    EXPECT_FALSE(controller.notice.get());
    assign("dust", 41);
    sim().settle();
    EXPECT_EQ(names(controller).back(), "Default copy 2");
}

TEST_F(KeyboardPresetControllerTest, ChangesWithABuiltInActiveSelectAPresetWithExactlyTheseKeys) {
    assign("crop", 40);
    KeyboardPresetController controller(defaults());  // "My preset" holds crop
    auto mine = controller.userPresets->front().id;
    controller.apply("builtin.default");

    // Back to the keys of "My preset": it becomes active again, nothing new is made.
    assign("crop", 40);
    sim().settle();
    EXPECT_EQ(controller.activeID.get(), mine);
    EXPECT_EQ(controller.userPresets->size(), 1u);

    // A user preset and a built-in with the same keys: the user preset wins; the earlier one first.
    controller.createFromCurrent("Empty one");
    KeyboardAssignments::save(std::nullopt, "crop", defaults());
    sim().settle();  // the active "Empty one" follows: now empty
    controller.createFromCurrent("Empty two");
    // Makes a built-in active again. Otherwise the emptied keys would just be taken into the
    // active "Empty two", and no search for a matching preset would take place.
    controller.apply("builtin.two-hands");
    KeyboardPresetContent{}.write(defaults());  // another part of the application empties the keys
    sim().settle();
    EXPECT_EQ(controller.preset(controller.activeID.get())->name, "Empty one");
    // "My preset" and the two empty ones: finding a match must not add a copy.
    EXPECT_EQ(controller.userPresets->size(), 3u);
}

TEST_F(KeyboardPresetControllerTest, APresetThatRepeatsADisabledIdIsRecognised) {
    KeyboardPresetController controller(defaults());
    controller.apply("builtin.default");
    // A preset file from outside may name a disabled command twice; the live settings hold it once.
    const std::string file = R"({"format": "Kestrune Keyboard Preset", "version": 1, "name": "Crop off",
        "content": {"store": {"version": 2, "commands": {}, "disabled": ["crop", "crop"], "remaps": []}}})";
    auto imported = std::get<KeyboardPreset>(controller.importPreset(std::vector<std::uint8_t>(file.begin(), file.end())));
    // The live settings now list "crop" once, the imported preset twice. The match works only
    // because disabled ids are compared without their repetitions; compared literally, the lists
    // would differ and a "Default copy" would appear.
    KeyboardAssignments::setEnabled(false, "crop", defaults());
    sim().settle();
    EXPECT_EQ(controller.activeID.get(), imported.id);
    EXPECT_EQ(names(controller), (PresetNames{"My preset", "Crop off"}));
    EXPECT_FALSE(controller.notice.get());
}

TEST_F(KeyboardPresetControllerTest, TenChangesInOneTurnCauseOneSync) {
    KeyboardPresetController controller(defaults());
    controller.apply("builtin.default");
    // Ten different keys for one command are written before any sync can run. One copy has to
    // result, not one for each key.
    for (std::uint16_t code = 0; code < 10; ++code) assign("crop", code);
    sim().settle();
    EXPECT_EQ(names(controller), (PresetNames{"My preset", "Default copy"}));
}

TEST_F(KeyboardPresetControllerTest, NamesAreCleanedAndMadeUnique) {
    KeyboardPresetController controller(defaults());
    struct Case {
        std::string name;
        std::string expected;
    };
    // The rows build on each other, since each name created stays taken for the next. "TRAVEL"
    // becomes "TRAVEL 3" because upper and lower case count as equal and "travel 2" exists by
    // then. The last row has 59 letters plus an accented one made of two code points: that is 60
    // characters, so the accent stays and only the "z" is cut.
    const Case cases[] = {
        {"  Travel \n", "Travel"},
        {"travel", "travel 2"},
        {"TRAVEL", "TRAVEL 3"},
        {"   ", "Preset"},
        {"default", "default 2"},  // the built-in "Default" counts
        {std::string(70, 'x'), std::string(60, 'x')},
        {std::string(59, 'x') + "e\u0301" + "z", std::string(59, 'x') + "e\u0301"},  // characters, not bytes
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(controller.createFromCurrent(name).name, expected) << name;
}

TEST_F(KeyboardPresetControllerTest, RenamesUserPresetsOnly) {
    KeyboardPresetController controller(defaults());
    auto travel = controller.createFromCurrent("travel");
    controller.createFromCurrent("Studio");
    auto stored = defaults().data(KeyboardPresetController::kPresetsKey);

    controller.rename(travel.id, " travel ");  // cleaned, it is the same name: nothing written
    EXPECT_EQ(defaults().data(KeyboardPresetController::kPresetsKey), stored);
    controller.rename(travel.id, "Travel");  // its own name does not count as taken
    EXPECT_EQ(controller.preset(travel.id)->name, "Travel");
    // Differs from the existing "Studio" only in case, which is enough to count as taken.
    controller.rename(travel.id, "studio");
    EXPECT_EQ(controller.preset(travel.id)->name, "studio 2");
    // Renaming a built-in is ignored without an error, and its own name remains.
    controller.rename("builtin.two-hands", "Mine");
    EXPECT_EQ(controller.preset("builtin.two-hands")->name, "Kestrune Two Hands");
    EXPECT_EQ(storedPresets(), controller.userPresets.get());
}

TEST_F(KeyboardPresetControllerTest, DuplicatesWriteTheCopyUnlessItsSourceWasActive) {
    assign("crop", 40);
    KeyboardPresetController controller(defaults());
    auto mine = controller.activeID.get();

    // The source is active, so its keys are already live: the copy just becomes active and crop
    // keeps its key.
    controller.duplicate(mine);
    EXPECT_EQ(names(controller), (PresetNames{"My preset", "My preset copy"}));
    EXPECT_EQ(controller.activeID.get(), controller.userPresets->back().id);
    EXPECT_EQ(live().count("crop"), 1u);

    // This source is not active, so its seven keys have to be written to the live settings.
    // Otherwise the newly active copy would disagree with them, and the next sync would overwrite
    // its content.
    controller.duplicate("builtin.two-hands");
    EXPECT_EQ(names(controller).back(), "Kestrune Two Hands copy");
    EXPECT_EQ(live().size(), 7u);
    EXPECT_EQ(controller.activeID.get(), controller.userPresets->back().id);
    // The copy holds its menu commands resolved; nothing more changes at the next sync.
    EXPECT_TRUE(controller.userPresets->back().content.menuPaths.empty());
    sim().settle();
    EXPECT_EQ(controller.userPresets->size(), 3u);
    EXPECT_FALSE(controller.notice.get());

    // An unknown id is ignored and makes no preset.
    controller.duplicate("user.unknown");
    EXPECT_EQ(controller.userPresets->size(), 3u);
}

TEST_F(KeyboardPresetControllerTest, DeletingPresets) {
    assign("crop", 40);
    KeyboardPresetController controller(defaults());
    auto mine = controller.activeID.get();
    // The new preset becomes active, so the two changes that follow go into "Other" while "My
    // preset" keeps crop. That makes it visible below which preset the live settings belong to.
    auto other = controller.createFromCurrent("Other");
    KeyboardAssignments::save(std::nullopt, "crop", defaults());
    assign("dust", 41);
    sim().settle();  // "Other" now holds dust

    // Not active: the live settings and the active id stay.
    controller.remove(mine);
    EXPECT_EQ(names(controller), PresetNames{"Other"});
    EXPECT_EQ(controller.activeID.get(), other.id);
    EXPECT_EQ(live().count("dust"), 1u);

    // Deleting a built-in does nothing.
    controller.remove("builtin.two-hands");
    EXPECT_EQ(names(controller), PresetNames{"Other"});

    // The only one, active: an empty "My preset" takes its place and empties the live settings.
    controller.remove(other.id);
    // The list of user presets is never left empty by a deletion. The replacement has the default
    // name but none of the deleted preset's keys.
    EXPECT_EQ(names(controller), PresetNames{"My preset"});
    EXPECT_EQ(controller.activeID.get(), controller.userPresets->front().id);
    EXPECT_TRUE(live().empty());
    EXPECT_EQ(stored(), ShortcutStoreState::empty());
}

TEST_F(KeyboardPresetControllerTest, DeletingTheActivePresetAppliesTheFirstRemaining) {
    KeyboardPresetController controller(defaults());
    auto first = controller.activeID.get();
    auto second = controller.createFromCurrent("Second");
    // "Second" is active and takes this key in, while the first preset stays empty. After the
    // deletion the live settings must be empty too, which shows that the first preset was really
    // applied.
    assign("crop", 40);
    sim().settle();
    controller.remove(second.id);
    EXPECT_EQ(controller.activeID.get(), first);
    EXPECT_TRUE(live().empty());

    // The only one while a built-in is active: the empty fallback is stored, the built-in stays.
    controller.apply("builtin.two-hands");
    controller.remove(first);
    EXPECT_EQ(names(controller), PresetNames{"My preset"});
    EXPECT_EQ(controller.activeID.get(), "builtin.two-hands");
    // The seven keys of the built-in are still live, so the empty fallback was stored without
    // being applied.
    EXPECT_EQ(live().size(), 7u);
}

TEST_F(KeyboardPresetControllerTest, ReloadAfterASettingsResetLeavesOneMyPresetWithTheResetSettings) {
    KeyboardPresetController controller(defaults());
    controller.createFromCurrent("Travel");
    controller.apply("builtin.default");
    assign("crop", 40);
    sim().settle();
    ASSERT_TRUE(controller.notice.get());

    // The reset removes both stored keys and resets the live settings.
    defaults().setMany({}, {KeyboardPresetController::kPresetsKey, KeyboardPresetController::kActiveKey,
                            ShortcutStore::kAssignmentsKey});
    // The controller still holds "Travel" and the copy in memory and has a sync waiting from the
    // reset. Reloading must drop them; if the sync wrote the old list back, the reset would be
    // undone.
    controller.reload();
    sim().settle();
    EXPECT_EQ(names(controller), PresetNames{"My preset"});
    EXPECT_EQ(controller.activeID.get(), controller.userPresets->front().id);
    EXPECT_TRUE(controller.userPresets->front().content.store.commands.empty());
    EXPECT_FALSE(controller.notice.get());
}

TEST_F(KeyboardPresetControllerTest, AnUnreadableStoredListIsKeptBeforeItIsReplaced) {
    // This is valid JSON, but an id must be text, so the list does not decode. The data is put
    // aside byte for byte, inside an array, before the new list takes its place.
    defaults().set(KeyboardPresetController::kPresetsKey, testing::jsonData("[{\"id\": 1}]"));
    KeyboardPresetController controller(defaults());
    EXPECT_EQ(names(controller), PresetNames{"My preset"});
    EXPECT_EQ(defaults().array(KeyboardPresetController::kUnreadableBackupKey),
              (PlistValue::Array{testing::jsonData("[{\"id\": 1}]")}));
    EXPECT_EQ(storedPresets(), controller.userPresets.get());
}

TEST_F(KeyboardPresetControllerTest, NothingIsTakenIntoPresetsWhileTheAssignmentsDoNotRead) {
    assign("crop", 40);
    KeyboardPresetController controller(defaults());
    auto content = controller.userPresets->front().content;
    // The assignments can no longer be read. Taking them for empty would wipe the crop key from
    // the active preset at the next sync.
    defaults().set(ShortcutStore::kAssignmentsKey, testing::jsonData("{broken"));
    sim().settle();
    EXPECT_EQ(controller.userPresets->front().content, content);

    // Applying the built-in writes readable settings again; they are then broken a second time to
    // test the other path, where a built-in is active and a change would be saved as a copy.
    controller.apply("builtin.default");
    defaults().set(ShortcutStore::kAssignmentsKey, testing::jsonData("{broken"));
    sim().settle();
    EXPECT_EQ(controller.userPresets->size(), 1u);  // no empty "Default copy"
    EXPECT_FALSE(controller.notice.get());

    // Once they read again, the sync goes on as usual.
    KeyboardAssignments::save(key(8, 0, "C"), "crop", defaults());
    sim().settle();
    EXPECT_EQ(names(controller), (PresetNames{"My preset", "Default copy"}));
}

TEST_F(KeyboardPresetControllerTest, AListAnotherWriterStoredIsTakenInRatherThanOverwritten) {
    KeyboardPresetController controller(defaults());
    // A settings import stores its own list and live settings, then the queued sync runs.
    storePresets({userPreset("user.imported", "Imported", {{"dust", key(4, 0, "H")}})});
    // The active id and the key below are stored along with the list, as a complete import would
    // do. The key equals the one in the imported preset, so preset and live settings agree when
    // the sync runs.
    defaults().set(KeyboardPresetController::kActiveKey, PlistValue("user.imported"));
    KeyboardAssignments::save(key(4, 0, "H"), "dust", defaults());
    sim().settle();
    // "My preset" exists only in the controller's memory by now. The sync has to read the stored
    // list before it writes, or the old preset would replace the imported one.
    EXPECT_EQ(names(controller), PresetNames{"Imported"});
    EXPECT_EQ(controller.activeID.get(), "user.imported");
    EXPECT_EQ(storedPresets().size(), 1u);
    EXPECT_EQ(storedPresets().front().id, "user.imported");
}

// Another writer stores a list the controller has not read yet; then an operation of the
// controller runs. Whatever it does, it does to the list that stays stored: the active preset holds
// the live keys, and a notice names a preset of that list.
TEST_F(KeyboardPresetControllerTest, OperationsAfterAnotherWriterStoredAListActOnThatList) {
    struct Case {
        const char* name;
        std::function<void(KeyboardPresetController&)> before;  // before the other writer
        std::function<void(KeyboardPresetController&)> operation;
        std::string activeName;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {"a live change with a built-in active", [](auto& c) { c.apply("builtin.default"); },
         [this](auto&) { assign("crop", 40); }, "Default copy", "Saved as \u201CDefault copy\u201D."},
        {"apply", [](auto&) {}, [](auto& c) { c.apply("builtin.two-hands"); }, "Kestrune Two Hands", std::nullopt},
        {"duplicate", [](auto&) {}, [](auto& c) { c.duplicate("builtin.two-hands"); }, "Kestrune Two Hands copy",
         std::nullopt},
    };
    for (const auto& c : cases) {
        // All rows share one store, so each starts by emptying the keys and removing the list; the
        // constructor then begins again with a single "My preset".
        KeyboardPresetContent{}.write(defaults());
        defaults().remove(KeyboardPresetController::kPresetsKey);
        KeyboardPresetController controller(defaults());
        c.before(controller);
        // Lets everything caused by the preparation finish first, so that the list stored next is
        // the only thing the controller has not seen.
        sim().settle();
        storePresets({userPreset("user.imported", "Imported", {{"dust", key(4, 0, "H")}})});
        // No settle() comes between storing the list and this call: the operation itself must
        // notice the foreign list.
        c.operation(controller);
        sim().settle();

        EXPECT_EQ(names(controller).front(), "Imported") << c.name;
        EXPECT_EQ(storedPresets(), controller.userPresets.get()) << c.name;
        EXPECT_EQ(defaults().string(KeyboardPresetController::kActiveKey), controller.activeID.get()) << c.name;
        // preset() also finds built-ins, which the second row needs because its active preset is
        // not in the user list.
        auto active = controller.preset(controller.activeID.get());
        ASSERT_TRUE(active) << c.name;
        EXPECT_EQ(active->name, c.activeName) << c.name;
        // An empty catalog leaves the menu ids as they are, and sameKeys() ignores the menu paths,
        // so this compares the keys themselves.
        EXPECT_TRUE(active->content.resolved({}).sameKeys(KeyboardPresetContent::capture(defaults()))) << c.name;
        EXPECT_EQ(controller.notice.get(), c.notice) << c.name;
    }
}

TEST_F(KeyboardPresetControllerTest, APresetThatCannotBeWrittenLeavesEverythingAsItWas) {
    assign("crop", 40);
    KeyboardPreset broken = userPreset("user.broken", "Broken", {{"dust", key(4, 0, "\xFF")}});
    KeyboardPreset mine = userPreset("user.mine", "Mine", live());
    std::string text = "[" + nlohmann::json(mine).dump() + "]";
    // The stored list holds just the readable preset. With no active id stored, the controller
    // picks that one, so "user.mine" is active from the start.
    defaults().set(KeyboardPresetController::kPresetsKey, testing::jsonData(text));
    KeyboardPresetController controller(defaults());
    // No file or stored list reads as such text (both must be UTF-8), so the preset is put in directly.
    controller.userPresets.modify([&](std::vector<KeyboardPreset>& list) { list.push_back(broken); });

    // Writing the content fails on the text that is not UTF-8. The active id may change only after
    // a successful write, or it would name a preset whose keys are not the live ones.
    controller.apply("user.broken");
    EXPECT_EQ(controller.activeID.get(), "user.mine");
    EXPECT_EQ(live().count("crop"), 1u);

    // Duplicating a preset that is not active writes its keys as well and fails in the same way,
    // so the copy must not become active.
    controller.duplicate("user.broken");
    EXPECT_EQ(controller.activeID.get(), "user.mine");
    EXPECT_EQ(live().count("crop"), 1u);
}

TEST_F(KeyboardPresetControllerTest, TheSharedControllerUsesTheStandardDefaultsAndItsSavedMenuRows) {
    auto& shared = KeyboardPresetController::shared();
    EXPECT_EQ(&shared, &KeyboardPresetController::shared());
    // The shared controller is created before any key is assigned, so its first preset starts
    // without crop. The key can reach it later only if it observes the standard defaults.
    EXPECT_EQ(names(shared), PresetNames{"My preset"});
    assign("crop", 40);
    sim().settle();
    EXPECT_EQ(shared.userPresets->front().content.store.commands.count("crop"), 1u);
}

}  // namespace
}  // namespace kestrune
