/*
 * Exercises the static functions of KeyboardAssignments against a defaults store: finding a
 * command by id, saving and removing its key, disabling it, replacing the remaps and listing the
 * hold keys. A typical case changes the store through one of these functions and then reads it
 * back through stored() or another of them. The fixture also counts the store's change
 * notifications, so a case can show that a call with nothing to change writes nothing.
 */
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "KeyboardTestSupport.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using testing::key;
using testing::KeyboardTest;
using testing::kCommand;

class KeyboardAssignmentsTest : public KeyboardTest {
protected:
    // Delivery on the posting thread lets a case read writes() straight after a call, without
    // settling queued work first.
    void SetUp() override {
        observer_ = platform().notifications.addObserver(kUserDefaultsDidChangeNotification, nullptr,
                                                         DeliveryQueue::postingThread, [this](const Notification&) { ++writes_; });
    }
    int writes() const { return writes_; }

    // The path is the only thing that varies between entries; the key and the flag are fixed
    // because the cases here look at ids, titles and paths.
    static NativeKeyboardMenuEntry entry(std::vector<std::string> path) {
        return NativeKeyboardMenuEntry{std::move(path), key(1, kCommand, "S"), true};
    }
    // Stores the entries as JSON bytes under the key from which saved menu entries are read, so a
    // case can fill any store, not just the standard one.
    static void save(UserDefaults& defaults, const std::vector<NativeKeyboardMenuEntry>& entries) {
        std::string text = nlohmann::json(entries).dump();
        defaults.set(NativeKeyboardMenuEntry::kSavedKey, PlistValue(PlistValue::Data(text.begin(), text.end())));
    }

private:
    int writes_ = 0;
    ObserverHandle observer_;
};

TEST_F(KeyboardAssignmentsTest, LookupByIdAcrossTheThreeSources) {
    EXPECT_EQ(KeyboardAssignments::command("crop", defaults())->title, "Crop");
    // This id and the one on the next line differ by one in their last digit: a well-formed id
    // that names no row must find nothing.
    EXPECT_EQ(KeyboardAssignments::command("adobe.13fd19e282cf4b2c4568", defaults())->title, "Reset crop");
    EXPECT_FALSE(KeyboardAssignments::command("adobe.13fd19e282cf4b2c4569", defaults()));
    // Ids are matched exactly. "Crop" is the title of the command "crop", and neither titles nor
    // another letter case are accepted.
    EXPECT_FALSE(KeyboardAssignments::command("Crop", defaults()));
    EXPECT_FALSE(KeyboardAssignments::command("noSuchCommand", defaults()));
    EXPECT_FALSE(KeyboardAssignments::command("", defaults()));
    EXPECT_FALSE(KeyboardAssignments::command("menu.short", defaults()));
    EXPECT_FALSE(KeyboardAssignments::command("menu.short", sim().defaultsStorage().suite("com.example.preset")));
    EXPECT_FALSE(KeyboardAssignments::command("adobe.XYZ", defaults()));
}

TEST_F(KeyboardAssignmentsTest, MenuIdsComeFromTheLiveCatalogForTheStandardStoreOnly) {
    auto exportEntry = entry({"File", "Export…"});
    std::string id = exportEntry.id();
    save(defaults(), {exportEntry});
    // The live catalog starts from the standard store's saved entries.
    auto live = KeyboardAssignments::command(id, defaults());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->title, "Export…");

    auto& other = sim().defaultsStorage().suite("com.example.preset");
    // The id was found through the standard store a moment ago, but this suite has no saved
    // entries yet, so the live catalog must not answer for it.
    EXPECT_FALSE(KeyboardAssignments::command(id, other));
    // The id was built from the title with the single ellipsis character, while this entry is
    // spelt with three dots. Both spellings have to give the same id, and the lookup returns the
    // title and path as this store saved them.
    save(other, {entry({"Photo", "Rotate Left (CCW)"}), entry({"File", "Export..."})});
    auto saved = KeyboardAssignments::command(id, other);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, "Export...");
    EXPECT_EQ(saved->category, "Lightroom menu · File");
    EXPECT_EQ(saved->menuPath, (std::vector<std::string>{"File", "Export..."}));
}

TEST_F(KeyboardAssignmentsTest, SavingAndRemovingKeys) {
    KeyboardAssignments::setEnabled(false, "crop", defaults());
    KeyboardAssignments::save(key(8, kCommand, "C"), "crop", defaults());
    EXPECT_EQ(stored().commands.at("crop"), key(8, kCommand, "C"));
    EXPECT_EQ(stored().disabled, (std::vector<std::string>{"crop"}));  // a new key leaves it disabled

    // The count is taken after the first save, so only the repeated save of an equal key is
    // measured, and that must not write.
    int before = writes();
    KeyboardAssignments::save(key(8, kCommand, "C"), "crop", defaults());
    EXPECT_EQ(writes(), before);

    KeyboardAssignments::save(std::nullopt, "crop", defaults());
    EXPECT_TRUE(stored().commands.empty());
    EXPECT_TRUE(stored().disabled.empty());  // removing the key clears the mark
}

TEST_F(KeyboardAssignmentsTest, EnablingAndDisabling) {
    KeyboardAssignments::setEnabled(false, "widget", defaults());
    int before = writes();
    // Two calls that change nothing: "widget" is already disabled and "crop" was never disabled.
    // Neither may post a change, and "crop" must not turn up in the list.
    KeyboardAssignments::setEnabled(false, "widget", defaults());
    KeyboardAssignments::setEnabled(true, "crop", defaults());
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(stored().disabled, (std::vector<std::string>{"widget"}));
    KeyboardAssignments::setEnabled(true, "widget", defaults());
    EXPECT_TRUE(stored().disabled.empty());
}

TEST_F(KeyboardAssignmentsTest, RemapListIsReplacedWhole) {
    auto first = testing::remap(key(40, kCommand, "K"), key(40, testing::kOption, "K"));
    auto second = testing::remap(key(41, 0, ";"), key(39, 0, "'"), false);
    // The second remap is put first on purpose: the list has to keep the caller's order, not sort
    // itself or merge with what was there.
    KeyboardAssignments::setRemaps({second, first}, defaults());
    EXPECT_EQ(stored().remaps, (std::vector<KeyboardRemap>{second, first}));
    KeyboardAssignments::setRemaps({}, defaults());
    EXPECT_TRUE(stored().remaps.empty());
}

TEST_F(KeyboardAssignmentsTest, ConfiguredKeysWithAndWithoutDisabledCommands) {
    KeyboardAssignments::save(key(8, 0, "C"), "crop", defaults());
    KeyboardAssignments::save(key(2, 0, "D"), "dust", defaults());
    KeyboardAssignments::setEnabled(false, "dust", defaults());
    // "dust" has a key but is disabled, so it is left out with false and listed with true.
    // enabledAssignments() must agree with the false form.
    EXPECT_EQ(KeyboardAssignments::configured(defaults(), false), (AssignedShortcuts{{"crop", key(8, 0, "C")}}));
    EXPECT_EQ(KeyboardAssignments::configured(defaults(), true),
              (AssignedShortcuts{{"crop", key(8, 0, "C")}, {"dust", key(2, 0, "D")}}));
    EXPECT_EQ(*KeyboardAssignments::enabledAssignments(defaults()), KeyboardAssignments::configured(defaults(), false));
}

TEST_F(KeyboardAssignmentsTest, HoldKeysAndTheirTitles) {
    using Keys = std::vector<std::pair<std::string, std::uint16_t>>;
    // With nothing stored, each hold key falls back to its default code, in this fixed order.
    EXPECT_EQ(KeyboardAssignments::holdKeys(defaults()), (Keys{{"exposure", 13}, {"wb", 14}, {"cropHold", 7}, {"size", 6}, {"feather", 50}}));
    // A stored code replaces the default of its own entry only: "wb" goes from 14 to 12 and
    // "feather" from 50 to 3, while the other three keep theirs.
    defaults().set("correctionWBKey", 12);
    defaults().set("brushFeatherScrubKey", 3);
    EXPECT_EQ(KeyboardAssignments::holdKeys(defaults()), (Keys{{"exposure", 13}, {"wb", 12}, {"cropHold", 7}, {"size", 6}, {"feather", 3}}));

    EXPECT_EQ(KeyboardAssignments::holdTitle("exposure"), "Exposure with pointer movement");
    EXPECT_EQ(KeyboardAssignments::holdTitle("wb"), "White balance with pointer movement");
    EXPECT_EQ(KeyboardAssignments::holdTitle("cropHold"), "Straighten");
    EXPECT_EQ(KeyboardAssignments::holdTitle("size"), "Brush size");
    EXPECT_EQ(KeyboardAssignments::holdTitle("feather"), "Brush feather");
    // "crop" is a command id and not a hold key, so the name comes back unchanged instead of a
    // title.
    EXPECT_EQ(KeyboardAssignments::holdTitle("crop"), "crop");
}

}  // namespace
}  // namespace kestrune
