/*
 * Covers the value that holds one complete set of keyboard settings and its passage between three
 * places: JSON text, the live defaults store and memory. capture() reads the store into a content
 * and write() puts a content back as one change, while resolved() moves menu ids to the items now
 * in the menu catalog. sameKeys() decides whether two contents mean the same keys, and
 * fingerprint() works on the store itself to tell whether a setting has changed. The fixture fills
 * the saved menu catalog and counts change notifications.
 */
#include "Kestrune/Keyboard/KeyboardPresetContent.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/ShortcutStoreSnapshot.hpp"
#include "KeyboardTestSupport.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using testing::key;
using testing::kCommand;
using testing::kShift;

// Broken JSON and a refused value both end as no content. Other kinds of exception are let through
// and fail the test, so the decoder has to report a refusal as a JSON exception.
std::optional<KeyboardPresetContent> decoded(const std::string& json) {
    try {
        return nlohmann::json::parse(json).get<KeyboardPresetContent>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

NativeKeyboardMenuEntry menuEntry(std::vector<std::string> path) {
    NativeKeyboardMenuEntry entry;
    entry.path = std::move(path);
    return entry;
}

// The depth counts objects and leaves out the number in the middle: nested(2) is {"a":{"a":1}}.
std::string nested(int depth) {
    std::string json = "1";
    for (int i = 0; i < depth; ++i) json = R"({"a":)" + json + "}";
    return json;
}

class KeyboardPresetContentTest : public testing::KeyboardTest {
protected:
    void saveMenuCatalog(const std::vector<NativeKeyboardMenuEntry>& entries) {
        std::string text = nlohmann::json(entries).dump();
        defaults().set(NativeKeyboardMenuEntry::kSavedKey, PlistValue(PlistValue::Data(text.begin(), text.end())));
    }
    int changeNotices() const { return notices_; }

    // Counting begins with this call and not in the set-up, so a case can first prepare the store
    // without its own writes being counted.
    void countChanges() {
        observer_ = Platform::current().notifications.addObserver(kUserDefaultsDidChangeNotification, nullptr,
                                                                   DeliveryQueue::postingThread,
                                                                   [this](const Notification&) { ++notices_; });
    }

private:
    int notices_ = 0;
    ObserverHandle observer_;
};

TEST_F(KeyboardPresetContentTest, DecodesTheJsonFormWithEveryKeyOptionalAndRefusesWrongForms) {
    auto empty = decoded("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, KeyboardPresetContent{});
    EXPECT_EQ(empty->store, ShortcutStoreState::empty());

    // Each text becomes the value of a single hold key. Where no value is expected, the whole
    // content is refused; the decoder does not just drop the bad key. A number is accepted when it
    // is whole, so 13.0 reads as 13 but 1.5 is refused.
    struct Case {
        const char* hold;
        std::optional<PresetValue> expected;
    };
    const Case values[] = {
        {"true", PresetValue(true)},
        {"13", PresetValue(13)},
        {"13.0", PresetValue(13)},
        {R"("W")", PresetValue("W")},
        {R"({"code": 13, "label": "W"})", PresetValue(PresetValue::Dictionary{{"code", 13}, {"label", "W"}})},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {"1.5", std::nullopt},
        {"18446744073709551615", std::nullopt},  // past the integers
    };
    for (const auto& [hold, expected] : values) {
        auto content = decoded(std::string(R"({"hold": {"correctionWBKey": )") + hold + "}}");
        if (!expected) {
            EXPECT_FALSE(content) << hold;
            continue;
        }
        ASSERT_TRUE(content) << hold;
        EXPECT_EQ(content->hold.at("correctionWBKey"), *expected) << hold;
    }

    // Eight nested objects are held, a ninth is not; nor are more than 1,000 members in one value.
    EXPECT_TRUE(decoded(R"({"hold": {"correctionWBKey": )" + nested(8) + "}}"));
    EXPECT_FALSE(decoded(R"({"hold": {"correctionWBKey": )" + nested(9) + "}}"));
    std::string wide = "{";
    // Counting from 0 to 1000 gives 1,001 members, one more than a value may have.
    for (int i = 0; i < 1001; ++i) wide += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\": 1";
    wide += "}";
    EXPECT_FALSE(decoded(R"({"hold": {"correctionWBKey": )" + wide + "}}"));

    // Each text is wrong in one place. The second shows that the optional keys are those of the
    // content itself: a store that is present but has only its version is refused.
    const char* wrong[] = {
        R"({"store": []})",
        R"({"store": {"version": 2}})",
        R"({"menuPaths": {"menu.x": "View"}})",
        R"({"hold": []})",
        R"({"cropCommitOnRepeat": 1})",
        "[]",
    };
    for (const char* json : wrong) EXPECT_FALSE(decoded(json)) << json;
    // An explicit null counts as a missing key, for the store as well as for the option.
    EXPECT_EQ(decoded(R"({"cropCommitOnRepeat": null, "store": null})"), KeyboardPresetContent{});
}

TEST_F(KeyboardPresetContentTest, ConvertsPropertyListValuesAndRefusesWhatCannotBeHeld) {
    // 2^63 is one more than the largest 64-bit integer, while its negative is exactly the
    // smallest. The accepted range therefore includes -2^63 and stops short of 2^63.
    const double huge = std::ldexp(1.0, 63);
    struct Case {
        const char* name;
        PlistValue value;
        std::optional<PresetValue> expected;
    };
    // Reals are cut towards zero, so 13.9 gives 13 and -2.5 gives -2, unlike the JSON form, which
    // refuses a fraction. One value that cannot be held refuses its whole dictionary.
    const Case cases[] = {
        {"Boolean", PlistValue(true), PresetValue(true)},
        {"integer", PlistValue(1), PresetValue(1)},
        {"string", PlistValue("Q"), PresetValue("Q")},
        {"real cut", PlistValue(13.9), PresetValue(13)},
        {"negative real cut", PlistValue(-2.5), PresetValue(-2)},
        {"smallest integer", PlistValue(-huge), PresetValue(std::numeric_limits<std::int64_t>::min())},
        {"2^63", PlistValue(huge), std::nullopt},
        {"infinity", PlistValue(std::numeric_limits<double>::infinity()), std::nullopt},
        {"not a number", PlistValue(std::nan("")), std::nullopt},
        {"date", PlistValue(PlistValue::Date::fromUnixSeconds(5)), std::nullopt},
        {"data", PlistValue(PlistValue::Data{1}), std::nullopt},
        {"array", PlistValue(PlistValue::Array{1}), std::nullopt},
        {"dictionary", PlistValue(PlistValue::Dictionary{{"code", 13}, {"label", "W"}}),
         PresetValue(PresetValue::Dictionary{{"code", 13}, {"label", "W"}})},
        {"dictionary with one bad value", PlistValue(PlistValue::Dictionary{{"code", 13}, {"at", PlistValue::Date::fromUnixSeconds(0)}}),
         std::nullopt},
    };
    for (const auto& [name, value, expected] : cases) EXPECT_EQ(PresetValue::fromPlist(value), expected) << name;

    PlistValue deep(1);
    // Nine rounds wrap the number in nine dictionaries, one level more than the eight that can be
    // held.
    for (int i = 0; i < 9; ++i) deep = PlistValue(PlistValue::Dictionary{{"a", deep}});
    EXPECT_FALSE(PresetValue::fromPlist(deep));
}

TEST_F(KeyboardPresetContentTest, CapturesTheLiveSettingsWithMenuPathsOfMenuCommands) {
    const auto clipping = menuEntry({"View", "Show Clipping"});
    const auto overlay = menuEntry({"Tools", "Mask Overlay", "Mask Overlay Mode:"});
    // Three items are in the catalog, but "Zoom" is neither assigned nor disabled below, so its
    // path must not be captured.
    saveMenuCatalog({menuEntry({"View", "Zoom"}), clipping, overlay});
    ShortcutStoreState state;
    state.commands = {{clipping.id(), key(17, 0, "T")}, {"crop", key(8, 0, "C")}};
    // This command has no key and is only disabled. Its path is needed all the same, or the mark
    // could not follow the item to a translated menu.
    state.disabled = {overlay.id()};
    store(state);
    // The integer 1 and, below, the Boolean false must come back with their own types; neither may
    // be turned into the other.
    defaults().set("correctionWBKey", PlistValue(1));
    defaults().set("correctionWBLabel", PlistValue(PlistValue::Date::fromUnixSeconds(0)));  // cannot be held: left out
    defaults().set("correctionCropKey", PlistValue(false));
    // The option is stored as text here and still has to be read as true.
    defaults().set("keyboard.cropCommitOnRepeat", PlistValue("YES"));
    defaults().set("someOtherKey", PlistValue(3));

    auto content = KeyboardPresetContent::capture(defaults());
    EXPECT_EQ(content.store, state);
    EXPECT_EQ(content.menuPaths, (std::map<std::string, std::vector<std::string>>{
                                     {clipping.id(), clipping.path}, {overlay.id(), overlay.path}}));
    EXPECT_EQ(content.hold, (std::map<std::string, PresetValue>{{"correctionWBKey", PresetValue(1)},
                                                                 {"correctionCropKey", PresetValue(false)}}));
    EXPECT_EQ(content.cropCommitOnRepeat, true);
}

TEST_F(KeyboardPresetContentTest, WritesTheTwelveKeysAsOneChange) {
    // The content below mentions neither of these two settings, so writing it has to remove them.
    // A write replaces the earlier settings and does not merge with them.
    defaults().set("brushSizeScrubKey", PlistValue(6));
    defaults().set("keyboard.cropCommitOnRepeat", PlistValue(true));
    KeyboardPresetContent content;
    // The older version number is deliberate: whatever the content says, the stored state must
    // carry version 2.
    content.store.version = 1;
    content.store.commands = {{"crop", key(8, 0, "C")}};
    content.store.disabled = {"zeta", "crop", "crop"};  // stored as the content has them
    content.hold = {{"correctionWBKey", PresetValue(12)}, {"notAHoldKey", PresetValue(1)}};
    // Counting starts after the preparation, so the single notice expected below belongs to
    // write() alone. Setting the keys one by one would post several, and listeners could see a
    // half-written state.
    countChanges();

    ASSERT_TRUE(content.write(defaults()));
    EXPECT_EQ(changeNotices(), 1);
    auto written = stored();
    EXPECT_EQ(written.version, 2);
    EXPECT_EQ(written.disabled, (std::vector<std::string>{"zeta", "crop", "crop"}));
    EXPECT_EQ(defaults().integer("correctionWBKey"), 12);
    // A name that is not a hold key is passed over, so a content cannot set unrelated settings.
    EXPECT_FALSE(defaults().contains("notAHoldKey"));
    EXPECT_FALSE(defaults().contains("brushSizeScrubKey"));
    EXPECT_FALSE(defaults().contains("keyboard.cropCommitOnRepeat"));

    // Empty content leaves nothing assigned and no hold key or option.
    ASSERT_TRUE(KeyboardPresetContent{}.write(defaults()));
    EXPECT_EQ(stored(), ShortcutStoreState::empty());
    for (const char* hold : ShortcutStoreSnapshot::holdKeyNames) EXPECT_FALSE(defaults().contains(hold)) << hold;
}

TEST_F(KeyboardPresetContentTest, AContentThatCannotBeEncodedWritesNothing) {
    ShortcutStoreState state;
    state.commands = {{"crop", key(8, 0, "C")}};
    store(state);
    defaults().set("correctionWBKey", PlistValue(14));
    KeyboardPresetContent broken;
    broken.store.commands = {{"dust", key(4, 0, "\xFF")}};  // not UTF-8: the JSON encoder refuses it
    // This hold key could be written without trouble. It is here to show that nothing is written
    // when another part fails.
    broken.hold = {{"correctionWBKey", PresetValue(12)}};

    // Encoding has to succeed before the first setting is touched. If the hold keys were written
    // first, correctionWBKey would already be 12 when the failure came.
    EXPECT_FALSE(broken.write(defaults()));
    EXPECT_EQ(stored(), state);
    EXPECT_EQ(defaults().integer("correctionWBKey"), 14);
}

TEST_F(KeyboardPresetContentTest, ResolvesStoredMenuIDsToTheItemsLightroomShowsNow) {
    const auto english = menuEntry({"View", "Show Clipping"});
    const auto german = menuEntry({"Ansicht", "Beschnitt anzeigen"});
    const auto zoom = menuEntry({"View", "Zoom"});
    KeyboardPresetContent content;
    // Both ids have a key, so moving the English one to the German id meets a key that is already
    // there. The German id has no path in menuPaths and is looked up by nothing but itself.
    content.store.commands = {{english.id(), key(17, 0, "T")}, {german.id(), key(1, 0, "S")}};
    // The id stands twice in the list, and both places must be moved; resolving does not remove
    // repeats.
    content.store.disabled = {"crop", english.id(), english.id()};
    content.menuPaths = {{english.id(), english.path}, {"menu.unused", {"View", "Zoom"}}};

    struct Case {
        const char* name;
        std::vector<NativeKeyboardMenuEntry> catalog;
        std::string expectedID;
    };
    // Take the third row: the catalog lacks "Show Clipping" but has its German translation once,
    // so the English id becomes the German one. In the fourth row the same title stands under two
    // menus; the parent menu does not decide between them, so the old id stays.
    const Case cases[] = {
        {"no catalog: ids stay", {}, english.id()},
        {"the path is still there", {english, german}, english.id()},
        {"a translated title", {zoom, german}, german.id()},
        {"two candidates keep the old id", {german, menuEntry({"Bearbeiten", "Beschnitt anzeigen"})}, english.id()},
        {"no candidate keeps the old id", {zoom}, english.id()},
    };
    for (const auto& [name, catalog, expectedID] : cases) {
        auto resolved = content.resolved(catalog);
        EXPECT_TRUE(resolved.menuPaths.empty()) << name;
        EXPECT_EQ(resolved.store.disabled, (std::vector<std::string>{"crop", expectedID, expectedID})) << name;
        // The moved key replaces a key already on the new id.
        EXPECT_EQ(resolved.store.commands.at(expectedID), key(17, 0, "T")) << name;
        // When the id moves, T takes the place of S on the German id and one command is left of
        // the two. Otherwise both remain.
        EXPECT_EQ(resolved.store.commands.size(), expectedID == english.id() ? 2u : 1u) << name;
        EXPECT_EQ(resolved.hold, content.hold) << name;
    }
}

TEST_F(KeyboardPresetContentTest, SameKeysIgnoresVersionPathsAndTheOrderAndRepetitionsOfDisabledIds) {
    KeyboardPresetContent base;
    base.store.commands = {{"crop", key(8, kCommand, "C")}};
    // The repeated "b" is there for the comparisons below, which treat the disabled ids as a set:
    // {"b", "a", "b"} and {"a", "b"} are equal to it, while {"b", "b"} lacks "a".
    base.store.disabled = {"a", "b", "b"};
    base.store.remaps = {testing::remap(key(14, 0, "E"), key(42, 0, "\\")), testing::remap(key(2, 0, "D"), key(124, 0, "→"))};
    base.hold = {{"correctionWBKey", PresetValue(12)}};
    base.cropCommitOnRepeat = false;

    // Works on a fresh copy each time, so every comparison below differs from the base in one
    // respect only.
    auto changed = [&](auto change) {
        KeyboardPresetContent copy = base;
        change(copy);
        return copy;
    };
    using C = KeyboardPresetContent&;
    EXPECT_TRUE(base.sameKeys(changed([](C c) { c.store.version = 1; })));
    EXPECT_TRUE(base.sameKeys(changed([](C c) { c.menuPaths = {{"menu.x", {"View"}}}; })));
    EXPECT_TRUE(base.sameKeys(changed([](C c) { c.store.disabled = {"b", "a", "b"}; })));
    EXPECT_TRUE(base.sameKeys(changed([](C c) { c.store.disabled = {"a", "b"}; })));
    EXPECT_FALSE(base.sameKeys(changed([](C c) { c.store.disabled = {"b", "b"}; })));
    EXPECT_FALSE(base.sameKeys(changed([](C c) { c.store.disabled = {"a", "b", "c"}; })));
    // Remaps are compared in order and with their ids, so neither a swap nor a new id counts as
    // the same keys.
    EXPECT_FALSE(base.sameKeys(changed([](C c) { std::swap(c.store.remaps[0], c.store.remaps[1]); })));
    EXPECT_FALSE(base.sameKeys(changed([](C c) { c.store.remaps[0].id = Uuid::random(); })));
    // Bit 0x1 is not one of the modifier bits that withModifierKeysOnly() keeps, yet it makes a
    // difference here. Keys from outside should therefore be cleaned before they are compared.
    EXPECT_FALSE(base.sameKeys(changed([](C c) { c.store.commands["crop"].modifiers |= 0x1; })));
    EXPECT_FALSE(base.sameKeys(changed([](C c) { c.hold.clear(); })));
    // An option set to false is not the same as an option that is not set.
    EXPECT_FALSE(base.sameKeys(changed([](C c) { c.cropCommitOnRepeat.reset(); })));
}

TEST_F(KeyboardPresetContentTest, TheFingerprintFollowsEveryKeyboardSetting) {
    // Every fingerprint is kept, and a change counts only if the new value differs from all
    // earlier ones. Each step below must therefore lead to a combination of settings that has not
    // occurred before.
    std::vector<std::uint64_t> seen{KeyboardPresetContent::fingerprint(defaults())};
    auto changedAfter = [&](auto change) {
        change();
        auto now = KeyboardPresetContent::fingerprint(defaults());
        bool changed = std::find(seen.begin(), seen.end(), now) == seen.end();
        seen.push_back(now);
        return changed;
    };
    EXPECT_TRUE(changedAfter([&] { defaults().set(ShortcutStore::kAssignmentsKey, testing::jsonData(R"({"a":1,"b":2})")); }));
    // The same members in another order give a new fingerprint: it follows the stored bytes and
    // not their decoded meaning. It may thus report a change where sameKeys() would find none.
    EXPECT_TRUE(changedAfter([&] { defaults().set(ShortcutStore::kAssignmentsKey, testing::jsonData(R"({"b":2,"a":1})")); }));
    EXPECT_TRUE(changedAfter([&] { defaults().set("brushFeatherScrubLabel", PlistValue("`")); }));
    EXPECT_TRUE(changedAfter([&] { defaults().set("brushFeatherScrubLabel", PlistValue(1)); }));
    EXPECT_TRUE(changedAfter([&] { defaults().set("keyboard.cropCommitOnRepeat", PlistValue(true)); }));
    EXPECT_TRUE(changedAfter([&] { defaults().remove("brushFeatherScrubLabel"); }));
    auto before = KeyboardPresetContent::fingerprint(defaults());
    // A setting that has nothing to do with the keyboard must leave the fingerprint as it is, or
    // moving a panel would look like a change of keys.
    defaults().set("panelX", PlistValue(3.0));
    EXPECT_EQ(KeyboardPresetContent::fingerprint(defaults()), before);
}

TEST_F(KeyboardPresetContentTest, KeysFromOutsideKeepOnlyTheFourModifierBits) {
    KeyboardPresetContent content;
    // Two extra bits are mixed in and only kCommand may survive. The remap below checks the same
    // for both of its sides: kShift with 0x100 becomes kShift, and 0x20 alone becomes 0.
    content.store.commands = {{"crop", key(8, kCommand | 0x800000 | 0x1, "C")}};
    content.store.remaps = {testing::remap(key(14, kShift | 0x100, "E"), key(42, 0x20, "\\"))};
    auto cleaned = content.withModifierKeysOnly();
    EXPECT_EQ(cleaned.store.commands.at("crop").modifiers, kCommand);
    EXPECT_EQ(cleaned.store.remaps[0].source.modifiers, kShift);
    EXPECT_EQ(cleaned.store.remaps[0].target.modifiers, 0u);
}

}  // namespace
}  // namespace kestrune
