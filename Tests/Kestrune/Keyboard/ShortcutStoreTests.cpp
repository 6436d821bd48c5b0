/*
 * Checks how keyboard assignments are written to and read from user defaults, from single records
 * up to the whole stored state. A load decodes the bytes under the assignments key, or first
 * migrates older keys when no data is there, and leaves existing data untouched even if it cannot
 * be decoded. An update starts from such a load, applies the caller's change, normalises the
 * result and writes only if something differs. Values that would be lost on the way go to one of
 * two backup keys. Tests on the fixture place raw values in the defaults, call the store and then
 * inspect both the returned state and what is left behind.
 */
#include "Kestrune/Keyboard/ShortcutStore.hpp"

#include "KeyboardTestSupport.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using testing::jsonData;
using testing::key;
using testing::KeyboardTest;
using testing::kCommand;
using testing::kOption;
using testing::kShift;

// Encodes a shortcut as the older per-command keys held it: JSON text wrapped as a data value, not
// a property list dictionary.
PlistValue shortcutData(const RecordedShortcut& shortcut) { return jsonData(shortcut.toJson().dump()); }

// The older remap key held the whole list as one JSON array, so a single bad element spoils all of
// it.
PlistValue remapsData(const std::vector<KeyboardRemap>& remaps) { return jsonData(nlohmann::json(remaps).dump()); }

// The parse result is dereferenced unchecked, so this literal must stay a valid UUID. The raw JSON
// used below repeats the same text.
const Uuid kStoredRemapID = *Uuid::parse("6B1F0C1E-2A44-4F6B-9E0A-3C2D1B0A9F8E");

class ShortcutStoreTest : public KeyboardTest {
protected:
    // Counts the change notices of the standard user defaults: each write posts one.
    int writes() const { return writes_; }

    void SetUp() override {
        // Delivery on the posting thread means that the count is already up to date when a store
        // call returns, so tests can compare it without waiting.
        observer_ = platform().notifications.addObserver(kUserDefaultsDidChangeNotification, nullptr,
                                                         DeliveryQueue::postingThread, [this](const Notification&) { ++writes_; });
    }

private:
    // Starts at zero for each test but also counts the test's own set-up writes. Tests therefore
    // compare against a value taken just before the call of interest.
    int writes_ = 0;
    ObserverHandle observer_;
};

// --- Records ---

TEST(KeyboardRecordsTest, RemapWithoutNoteIsWrittenWithoutTheKeyAndReadsBackAbsent) {
    // An absent note must leave the key out altogether instead of writing null. The id is written
    // in upper case.
    KeyboardRemap made{kStoredRemapID, key(40, kCommand, "K"), key(40, kOption, "K"), true, std::nullopt};
    nlohmann::json json = made;
    EXPECT_FALSE(json.contains("note"));
    EXPECT_EQ(json.at("id"), "6B1F0C1E-2A44-4F6B-9E0A-3C2D1B0A9F8E");
    EXPECT_EQ(json.get<KeyboardRemap>(), made);

    made.note = "mine";
    json = made;
    EXPECT_EQ(json.at("note"), "mine");
    EXPECT_EQ(json.get<KeyboardRemap>(), made);

    // Null is never written for a missing note, but it is accepted on reading and means the same
    // as no key. The lower-case id then shows that ids are compared by value and not by spelling.
    json["note"] = nullptr;
    EXPECT_EQ(json.get<KeyboardRemap>().note, std::nullopt);
    json["id"] = "6b1f0c1e-2a44-4f6b-9e0a-3c2d1b0a9f8e";
    EXPECT_EQ(json.get<KeyboardRemap>().id, kStoredRemapID);
}

// Only "note" is missing from the list below, since it is the one optional field.
TEST(KeyboardRecordsTest, RemapsMissingARequiredKeyDoNotRead) {
    nlohmann::json complete = KeyboardRemap{kStoredRemapID, key(40, kCommand, "K"), key(40, kOption, "K"), true, std::nullopt};
    for (const char* field : {"id", "source", "target", "enabled"}) {
        // Each round erases from a fresh copy, so exactly one key is missing at a time.
        auto json = complete;
        json.erase(field);
        EXPECT_THROW(json.get<KeyboardRemap>(), nlohmann::json::exception) << field;
    }
    // Bad id text has to surface as a JSON exception like the other failures; EXPECT_THROW fails
    // if a different type is thrown.
    auto badID = complete;
    badID["id"] = "not a uuid";
    EXPECT_THROW(badID.get<KeyboardRemap>(), nlohmann::json::exception);
    // There is no coercion: the number 1 does not count as true, and a note may be text or null
    // but not a number.
    auto badEnabled = complete;
    badEnabled["enabled"] = 1;
    EXPECT_THROW(badEnabled.get<KeyboardRemap>(), nlohmann::json::exception);
    auto badNote = complete;
    badNote["note"] = 3;
    EXPECT_THROW(badNote.get<KeyboardRemap>(), nlohmann::json::exception);
}

// Equality is exact. It sees a key name that differs only in case, a modifier bit outside the four
// that count as modifiers, and an empty note as opposed to none. Masking belongs to the migration
// and not to this comparison.
TEST(KeyboardRecordsTest, RemapEqualityComparesEveryField) {
    KeyboardRemap base{kStoredRemapID, key(40, kCommand, "K"), key(40, kOption, "K"), true, std::nullopt};
    auto renamed = base;
    renamed.source.keyName = "k";
    auto extraBit = base;
    extraBit.source.modifiers |= 0x100;
    auto noted = base;
    noted.note = "";
    auto disabled = base;
    disabled.enabled = false;
    EXPECT_EQ(base, KeyboardRemap(base));
    EXPECT_NE(base, renamed);
    EXPECT_NE(base, extraBit);
    EXPECT_NE(base, noted);
    EXPECT_NE(base, disabled);
    EXPECT_NE(KeyboardRemap{}.id, KeyboardRemap{}.id);  // a new remap gets a fresh identity
}

// Identity rests on the id alone: another title and other modules leave the commands equal, while
// one changed character in the id separates them.
TEST(KeyboardRecordsTest, CommandsWithTheSameIdAreOneCommand) {
    KeyboardCommand a;
    a.id = "adobe.0000000000000000aaaa";
    a.title = "One";
    KeyboardCommand b = a;
    b.title = "Two";
    b.modules = {"develop"};
    EXPECT_EQ(a, b);
    b.id = "adobe.0000000000000000aaab";
    EXPECT_NE(a, b);
}

// --- Load and decode ---

TEST_F(ShortcutStoreTest, MalformedStoredDataLoadsEmptyAndStaysInPlace) {
    // Decoding is all or nothing: one bad part discards the whole state. Among the cases are a
    // missing "disabled" list, a version given as text or as 2.5, a key code of 70000, a remap
    // without "enabled", a byte that is not valid UTF-8 and text after the closing brace. The
    // 200,000 nested brackets must fail cleanly instead of exhausting the stack. The remap case is
    // written as two adjacent literals that the compiler joins into one element.
    std::vector<std::string> cases = {
        "",
        "{",
        "null",
        "[]",
        R"({"version":2,"commands":{},"remaps":[]})",
        R"({"version":2,"commands":{},"disabled":[1],"remaps":[]})",
        R"({"version":"2","commands":{},"disabled":[],"remaps":[]})",
        R"({"version":2.5,"commands":{},"disabled":[],"remaps":[]})",
        R"({"version":2,"commands":[],"disabled":[],"remaps":[]})",
        R"({"version":2,"commands":{"crop":{"keyCode":70000,"modifiers":0,"keyName":"C"}},"disabled":[],"remaps":[]})",
        R"({"version":2,"commands":{},"disabled":[],"remaps":[{"id":"6B1F0C1E-2A44-4F6B-9E0A-3C2D1B0A9F8E",)"
        R"("source":{"keyCode":1,"modifiers":0,"keyName":"S"},"target":{"keyCode":2,"modifiers":0,"keyName":"D"}}]})",
        std::string("{\"version\":2,\"commands\":{\"\xff\":{}},\"disabled\":[],\"remaps\":[]}"),
        std::string(200000, '[') + std::string(200000, ']'),
        R"({"version":2,"commands":{},"disabled":[],"remaps":[]} trailing)",
    };
    for (const auto& text : cases) {
        defaults().set(ShortcutStore::kAssignmentsKey, jsonData(text));
        // The message is cut to 80 characters because the nested case is 400,000 characters long.
        EXPECT_EQ(ShortcutStore::load(defaults()), ShortcutStoreState::empty()) << text.substr(0, 80);
        EXPECT_EQ(defaults().object(ShortcutStore::kAssignmentsKey), jsonData(text));
    }
}

// A load does not normalise. Version 7, the unsorted "disabled" list with "widget" twice and the
// id that is both assigned and disabled all come back as stored; sorting and removing duplicates
// wait for an update.
TEST_F(ShortcutStoreTest, StoredStateLoadsExactlyAsStored) {
    ShortcutStoreState state;
    state.version = 7;
    state.commands = {{"crop", key(8, kCommand, "C")}, {"adobe.13fd19e282cf4b2c4568", key(15, 0x180000, "R")}};
    state.disabled = {"widget", "crop", "widget"};
    state.remaps = {KeyboardRemap{kStoredRemapID, key(40, kCommand, "K"), key(40, kOption, "K"), false, "note"}};
    store(state);
    EXPECT_EQ(ShortcutStore::load(defaults()), state);

    auto json = nlohmann::json::parse(R"({"remaps":[],"disabled":[],"commands":{},"version":2,"extra":true})");
    defaults().set(ShortcutStore::kAssignmentsKey, jsonData(json.dump()));
    EXPECT_EQ(ShortcutStore::load(defaults()), ShortcutStoreState::empty());
}

TEST_F(ShortcutStoreTest, RepeatedLoadsOfUnchangedBytesShareOneDecodedStateFromTheMigrationOn) {
    ShortcutStoreState first;
    first.commands = {{"crop", key(8, 0, "C")}};
    ShortcutStoreState second;
    second.commands = {{"crop", key(9, 0, "V")}};

    // A load that migrates: the next load is served the state of the bytes the migration stored.
    defaults().set("keyboard.command.crop", shortcutData(key(8, 0, "C")));
    // Pointers are compared on the second load because an equal copy would not prove that the
    // decoded state was reused.
    auto migrated = ShortcutStore::loadShared(defaults());
    EXPECT_EQ(*migrated, first);
    EXPECT_EQ(ShortcutStore::loadShared(defaults()).get(), migrated.get());

    store(first);
    auto a = ShortcutStore::loadShared(defaults());
    EXPECT_EQ(ShortcutStore::loadShared(defaults()).get(), a.get());
    // Changed bytes must not be answered from the earlier decode, and going back to the first
    // bytes must give the first state again. Only contents are compared here, as a new decode may
    // be a new object.
    store(second);
    EXPECT_EQ(*ShortcutStore::loadShared(defaults()), second);
    store(first);
    EXPECT_EQ(*ShortcutStore::loadShared(defaults()), first);
    // Another store with other bytes gets its own state.
    auto& other = sim().defaultsStorage().suite("com.example.other");
    // The result of encode is dereferenced because it may hold no value. The two loads that follow
    // show that reading one store does not leak its state into the other.
    other.set(ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(second)));
    EXPECT_EQ(*ShortcutStore::loadShared(other), second);
    EXPECT_EQ(*ShortcutStore::loadShared(defaults()), first);
}

// --- Migration ---

struct MigrationCase {
    const char* name;
    // What is set before the first load. Any key listed here must be gone afterwards unless "kept"
    // names it too.
    PlistValue::Dictionary before;
    // These three fields make up the expected state; its version stays at the default.
    AssignedShortcuts commands;
    std::vector<std::string> disabled;
    std::vector<KeyboardRemap> remaps;
    // The backup expected afterwards; none when none is written.
    std::optional<PlistValue::Dictionary> backup;
    // Keys that must still be there afterwards.
    std::vector<std::string> kept;
};

// Each row runs the migration on its own store and checks four things: the returned state, the
// stored bytes, the backup and which older keys remain.
TEST_F(ShortcutStoreTest, MigrationOfOlderKeys) {
    const auto crop = key(8, kCommand, "C");
    const auto widget = key(13, kCommand | kShift, "W");
    const KeyboardRemap plainRemap{kStoredRemapID, key(40, kCommand, "K"), key(40, kOption, "K"), true, std::nullopt};
    KeyboardRemap wideRemap = plainRemap;
    // These extra bits lie outside the four modifiers, so after masking the wide remap must equal
    // the plain one.
    wideRemap.source.modifiers |= 0x100;
    wideRemap.target.modifiers |= 0x800000;

    // The backup keeps values exactly as they were, extra modifier bits included, even though the
    // migrated state is masked. When both older forms name "widget", the "shortcut." value wins
    // and the backup holds both. Remaps that do not decode are backed up and removed, whereas a
    // disabled list with a non-text element is neither read nor moved.
    const std::vector<MigrationCase> cases = {
        {"nothing stored", {}, {}, {}, {}, std::nullopt, {}},
        {"command and action keys",
         {{"keyboard.command.crop", shortcutData(crop)}, {"shortcut.widget", shortcutData(widget)}},
         {{"crop", crop}, {"widget", widget}},
         {},
         {},
         PlistValue::Dictionary{{"keyboard.command.crop", shortcutData(crop)}, {"shortcut.widget", shortcutData(widget)}},
         {}},
        {"a shortcut key of another name is no keyboard key",
         {{"shortcut.library", shortcutData(crop)}},
         {},
         {},
         {},
         std::nullopt,
         {"shortcut.library"}},
        {"disabled ids once each, sorted",
         {{"keyboard.disabledCommands.v1", PlistValue::Array{"widget", "crop", "widget"}}},
         {},
         {"crop", "widget"},
         {},
         PlistValue::Dictionary{{"keyboard.disabledCommands.v1", PlistValue::Array{"widget", "crop", "widget"}}},
         {}},
        {"disabled list with a non-text element is left alone",
         {{"keyboard.disabledCommands.v1", PlistValue::Array{"crop", 3}}},
         {},
         {},
         {},
         std::nullopt,
         {"keyboard.disabledCommands.v1"}},
        {"remaps that do not decode are backed up and removed",
         {{"keyboard.remaps.v1", jsonData("[{\"id\":1}]")}},
         {},
         {},
         {},
         PlistValue::Dictionary{{"keyboard.remaps.v1", jsonData("[{\"id\":1}]")}},
         {}},
        {"remaps keep only the four modifier bits",
         {{"keyboard.remaps.v1", remapsData({wideRemap})}},
         {},
         {},
         {plainRemap},
         PlistValue::Dictionary{{"keyboard.remaps.v1", remapsData({wideRemap})}},
         {}},
        {"command keys keep only the four modifier bits",
         {{"keyboard.command.crop", shortcutData(key(8, kCommand | 0x100 | 0x800000, "C"))}},
         {{"crop", crop}},
         {},
         {},
         PlistValue::Dictionary{{"keyboard.command.crop", shortcutData(key(8, kCommand | 0x100 | 0x800000, "C"))}},
         {}},
        {"values that are no shortcut stay in the backup only",
         {{"keyboard.command.crop", PlistValue("C")}, {"keyboard.command.dust", jsonData("{\"keyCode\":1}")}},
         {},
         {},
         {},
         PlistValue::Dictionary{{"keyboard.command.crop", PlistValue("C")}, {"keyboard.command.dust", jsonData("{\"keyCode\":1}")}},
         {}},
        {"an action's own key wins over a command key for the same id",
         {{"keyboard.command.widget", shortcutData(crop)}, {"shortcut.widget", shortcutData(widget)}},
         {{"widget", widget}},
         {},
         {},
         PlistValue::Dictionary{{"keyboard.command.widget", shortcutData(crop)}, {"shortcut.widget", shortcutData(widget)}},
         {}},
    };

    for (const auto& c : cases) {
        // A new platform per row keeps the backup and the migrated state of one case from reaching
        // the next.
        SimulatedPlatform fresh;
        UserDefaults& store = fresh.defaults();
        for (const auto& [k, v] : c.before) store.set(k, v);

        ShortcutStoreState expected;
        expected.commands = c.commands;
        expected.disabled = c.disabled;
        expected.remaps = c.remaps;
        EXPECT_EQ(ShortcutStore::load(store), expected) << c.name;
        // Data is written even when nothing was stored before, and its presence is what stops a
        // second migration. ASSERT guards the dereference on the line after.
        ASSERT_TRUE(store.data(ShortcutStore::kAssignmentsKey)) << c.name;
        EXPECT_EQ(ShortcutStore::decode(*store.data(ShortcutStore::kAssignmentsKey)), expected) << c.name;

        auto backup = store.dictionary(ShortcutStore::kLegacyBackupKey);
        // Both sides are optional, so a row without a backup also demands that no empty dictionary
        // was written.
        EXPECT_EQ(backup, c.backup) << c.name;
        for (const auto& [k, v] : c.before) {
            bool kept = std::find(c.kept.begin(), c.kept.end(), k) != c.kept.end();
            EXPECT_EQ(store.contains(k), kept) << c.name << ": " << k;
        }
        // The migration runs once: an older key that appears later is not read.
        store.set("keyboard.command.dust", shortcutData(crop));
        EXPECT_EQ(ShortcutStore::load(store), expected) << c.name;
        EXPECT_TRUE(store.contains("keyboard.command.dust")) << c.name;
    }
}

// Covers three meetings with an older backup. The differing "crop" value is added under the name
// "keyboard.command.crop (2)", the new "dust" value goes in under its own name, and the remaps
// value equal to the one already held is not added again.
TEST_F(ShortcutStoreTest, MigrationMergesIntoAnExistingBackupWithoutReplacingAnything) {
    const auto crop = key(8, kCommand, "C");
    const PlistValue::Dictionary earlier{{"keyboard.command.crop", PlistValue("earlier")}, {"keyboard.remaps.v1", jsonData("[]")}};
    defaults().set(ShortcutStore::kLegacyBackupKey, earlier);
    defaults().set("keyboard.command.crop", PlistValue("not a shortcut"));
    defaults().set("keyboard.command.dust", shortcutData(crop));
    defaults().set("keyboard.remaps.v1", jsonData("[]"));

    auto state = ShortcutStore::load(defaults());
    // The text under the "crop" key is no shortcut, so only "dust" reaches the state.
    EXPECT_EQ(state.commands, (AssignedShortcuts{{"dust", crop}}));
    EXPECT_EQ(defaults().dictionary(ShortcutStore::kLegacyBackupKey),
              (PlistValue::Dictionary{{"keyboard.command.crop", PlistValue("earlier")},
                                      {"keyboard.command.crop (2)", PlistValue("not a shortcut")},
                                      {"keyboard.command.dust", shortcutData(crop)},
                                      {"keyboard.remaps.v1", jsonData("[]")}}));
    // All three older keys go, including the one whose value the backup already held.
    EXPECT_FALSE(defaults().contains("keyboard.command.crop"));
    EXPECT_FALSE(defaults().contains("keyboard.command.dust"));
    EXPECT_FALSE(defaults().contains("keyboard.remaps.v1"));
}

// The backup key holds text instead of a dictionary, so nothing can be merged into it. That text
// and the older key both stay, because removing the key would lose its only copy. The assignments
// are still written, which means that later loads will not migrate again.
TEST_F(ShortcutStoreTest, MigrationLeavesOlderKeysWhenTheBackupCannotHoldThem) {
    defaults().set(ShortcutStore::kLegacyBackupKey, PlistValue("something else"));
    defaults().set("keyboard.command.crop", PlistValue("not a shortcut"));
    ShortcutStore::load(defaults());
    EXPECT_EQ(defaults().object(ShortcutStore::kLegacyBackupKey), PlistValue("something else"));
    EXPECT_EQ(defaults().object("keyboard.command.crop"), PlistValue("not a shortcut"));
    EXPECT_TRUE(defaults().data(ShortcutStore::kAssignmentsKey));
}

// Registered defaults are fallback values rather than stored ones. The migration must look keys up
// in the ordinary way to see them, and it copies them to the backup as well.
TEST_F(ShortcutStoreTest, MigrationReadsRegisteredValuesToo) {
    const auto crop = key(8, kCommand, "C");
    defaults().registerDefaults({{"keyboard.command.crop", shortcutData(crop)}});
    EXPECT_EQ(ShortcutStore::load(defaults()).commands, (AssignedShortcuts{{"crop", crop}}));
    EXPECT_EQ(defaults().dictionary(ShortcutStore::kLegacyBackupKey),
              (PlistValue::Dictionary{{"keyboard.command.crop", shortcutData(crop)}}));
}

// The text would be incomplete as a state anyway, but its kind already decides: a value that is
// not data counts as no assignments, so the migration runs. Unlike undecodable data, it is
// replaced by the load itself, which is why it must be saved during that load.
TEST_F(ShortcutStoreTest, AValueOfAnotherKindUnderTheAssignmentsKeyIsKeptBeforeMigrationReplacesIt) {
    defaults().set(ShortcutStore::kAssignmentsKey, PlistValue("{\"version\":2}"));
    EXPECT_EQ(ShortcutStore::load(defaults()), ShortcutStoreState::empty());
    EXPECT_TRUE(defaults().data(ShortcutStore::kAssignmentsKey));
    EXPECT_EQ(defaults().array(ShortcutStore::kUnreadableBackupKey), (PlistValue::Array{PlistValue("{\"version\":2}")}));
}

// --- Update ---

TEST_F(ShortcutStoreTest, UnreadableDataIsKeptBeforeTheFirstChangeOverwritesIt) {
    // Cut off in the middle of an object, so it can never decode.
    const auto garbage = jsonData("{\"version\":2,\"commands\":{\"crop\":");
    defaults().set(ShortcutStore::kAssignmentsKey, garbage);
    // Taken after the garbage is set, because that write is counted too.
    int before = writes();

    // A change that leaves the state empty writes nothing: the bytes stay where they are.
    ShortcutStore::update(defaults(), [](ShortcutStoreState&) {});
    // Clearing a list that is already empty leaves the state equal to the loaded one, so it counts
    // as no change.
    ShortcutStore::update(defaults(), [](ShortcutStoreState& state) { state.disabled.clear(); });
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(defaults().object(ShortcutStore::kAssignmentsKey), garbage);

    ShortcutStore::update(defaults(), [](ShortcutStoreState& state) { state.commands["crop"] = key(8, 0, "C"); });
    // Two keys change here, the assignments and the backup, yet only one notice is expected, so
    // both must go out in a single write.
    EXPECT_EQ(writes(), before + 1);
    EXPECT_EQ(stored().commands, (AssignedShortcuts{{"crop", key(8, 0, "C")}}));
    EXPECT_EQ(defaults().array(ShortcutStore::kUnreadableBackupKey), (PlistValue::Array{garbage}));

    // Later unreadable bytes join the earlier ones; the same bytes are kept once.
    const auto other = jsonData("[1,2");
    defaults().set(ShortcutStore::kAssignmentsKey, other);
    ShortcutStore::update(defaults(), [](ShortcutStoreState& state) { state.disabled.push_back("crop"); });
    // The update just before replaced these bytes with readable data, so they are set again to
    // offer the same garbage a second time. The backup must still end with two elements, not
    // three.
    defaults().set(ShortcutStore::kAssignmentsKey, other);
    ShortcutStore::update(defaults(), [](ShortcutStoreState& state) { state.disabled.push_back("dust"); });
    EXPECT_EQ(defaults().array(ShortcutStore::kUnreadableBackupKey), (PlistValue::Array{garbage, other}));
}

// The comparison is made after normalising: a second "crop" is dropped again, and assigning the
// same shortcut leaves the map equal, so neither call writes.
TEST_F(ShortcutStoreTest, UpdateWritesOnlyWhatChangedAfterNormalising) {
    ShortcutStoreState state;
    state.commands = {{"crop", key(8, 0, "C")}};
    state.disabled = {"crop"};
    store(state);
    int before = writes();

    ShortcutStore::update(defaults(), [](ShortcutStoreState& s) { s.disabled.push_back("crop"); });
    ShortcutStore::update(defaults(), [](ShortcutStoreState& s) { s.commands["crop"] = key(8, 0, "C"); });
    EXPECT_EQ(writes(), before);

    // A new id is a real change, and the stored list comes out sorted: "autoTone" was appended
    // last but lands before "crop".
    ShortcutStore::update(defaults(), [](ShortcutStoreState& s) { s.disabled.push_back("autoTone"); });
    EXPECT_EQ(writes(), before + 1);
    EXPECT_EQ(stored().disabled, (std::vector<std::string>{"autoTone", "crop"}));
}

// Even a change function that does nothing can cause a write, because the normalised list differs
// from the stored one: "widget, crop, widget" becomes "crop, widget".
TEST_F(ShortcutStoreTest, AnUnsortedDisabledListIsRewrittenByTheNextUpdate) {
    ShortcutStoreState state;
    state.disabled = {"widget", "crop", "widget"};
    store(state);
    ShortcutStore::update(defaults(), [](ShortcutStoreState&) {});
    EXPECT_EQ(stored().disabled, (std::vector<std::string>{"crop", "widget"}));
}

// The version number alone is no reason to write. Version 3 survives a load and an update that
// changes nothing, and turns into 2 only together with a real change.
TEST_F(ShortcutStoreTest, AnotherVersionStaysUntilAChangeRewritesItAsVersionTwo) {
    ShortcutStoreState state;
    state.version = 3;
    store(state);
    EXPECT_EQ(ShortcutStore::load(defaults()).version, 3);
    ShortcutStore::update(defaults(), [](ShortcutStoreState&) {});
    EXPECT_EQ(stored().version, 3);
    ShortcutStore::update(defaults(), [](ShortcutStoreState& s) { s.commands["crop"] = key(8, 0, "C"); });
    EXPECT_EQ(stored().version, 2);
}

// With no assignments stored, the change must be applied on top of the migrated state. If it
// started from an empty one, "dust" would be saved alone, and the shortcut for "crop" would
// survive only in the backup.
TEST_F(ShortcutStoreTest, UpdateOfAnEmptyStoreMigratesFirst) {
    const auto crop = key(8, kCommand, "C");
    defaults().set("keyboard.command.crop", shortcutData(crop));
    ShortcutStore::update(defaults(), [](ShortcutStoreState& s) { s.commands["dust"] = key(2, 0, "D"); });
    EXPECT_EQ(stored().commands, (AssignedShortcuts{{"crop", crop}, {"dust", key(2, 0, "D")}}));
    EXPECT_FALSE(defaults().contains("keyboard.command.crop"));
}

}  // namespace
}  // namespace kestrune
