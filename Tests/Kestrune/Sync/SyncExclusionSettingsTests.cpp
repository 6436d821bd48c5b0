/*
 * Checks how excluded groups and named presets travel to the defaults store and back, and what is
 * read when stored values are missing, of the wrong type or damaged. The exclusion half stores
 * three legacy ids as separate Booleans and the other ids as one comma separated string, which
 * load joins into a single set. The preset half keeps a JSON list as raw bytes under one key, with
 * a second key for bytes that could not be read. Steps within a test build on what earlier steps
 * left in defaults().
 */
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Sync/SyncExclusionPresetStore.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using IDs = SyncExclusionPreferences::IDs;

// The legacy groups, "masks", a group "detail" with two children and a lone "grain".
const SyncExclusionCatalog& settingsCatalog() {
    // Fields are separated by tabs: section, id, parent id, title, a k mark and setting patterns.
    // An empty parent makes a row a root, so sharpening and noise are the whole of detail, and
    // naming both is the same as naming detail.
    static const SyncExclusionCatalog instance(
        "Transform\ttransform\t\tTransform\tk\tPerspective*\n"
        "Crop\tcrop\t\tCrop\tk\tCrop*\n"
        "Remove\tremove\t\tRemove\tk\tRetouch*\n"
        "Masks\tmasks\t\tMasks\tk\tMask*\n"
        "Detail\tdetail\t\tDetail\t\tSharp*\n"
        "Detail\tsharpening\tdetail\tSharpening\tk\tSharp*\n"
        "Detail\tnoise\tdetail\tNoise\tk\tNoise*\n"
        "Effects\tgrain\t\tGrain\tk\tGrain*\n");
    return instance;
}

class SyncExclusionPreferencesTest : public testing::PlatformTest {
protected:
    IDs load() { return SyncExclusionPreferences::load(defaults(), settingsCatalog()); }
    void save(const IDs& ids) { SyncExclusionPreferences::save(ids, defaults(), settingsCatalog()); }
};

TEST_F(SyncExclusionPreferencesTest, AFreshInstallationExcludesTheThreeLegacyGroups) {
    EXPECT_EQ(load(), (IDs{"transform", "crop", "remove"})) << "absent Booleans count as excluded";
    KestruneDefaultSettings::registerExclusionDefaults(defaults());
    EXPECT_EQ(load(), (IDs{"transform", "crop", "remove"}));
}

TEST_F(SyncExclusionPreferencesTest, LoadsTheStoredListAndTheBooleans) {
    struct Case {
        PlistValue options;
        PlistValue transform;
        IDs loaded;
    };
    const Case cases[] = {
        {"transform", false, {"crop", "remove"}},  // the Boolean decides for a legacy id
        {",grain,,sharpening,", false, {"crop", "remove", "grain", "sharpening"}},
        {"sharpening,noise", false, {"crop", "remove", "detail"}},  // normalized
        {"ghost,grain", true, {"transform", "crop", "remove", "grain"}},
        {"grain", "no", {"transform", "crop", "remove", "grain"}},  // not a Boolean: excluded
        {PlistValue::Data{'g', 'r', 'a', 'i', 'n'}, false, {"crop", "remove"}},  // not text: absent
        {42, false, {"crop", "remove"}},
    };
    // Only the transform Boolean varies. The crop and retouch Booleans are never written, so crop
    // and remove are in every expected set. Each pass overwrites both keys of the one before.
    for (const auto& c : cases) {
        defaults().set("syncExclusionOptions", c.options);
        defaults().set("syncExcludeTransform", c.transform);
        EXPECT_EQ(load(), c.loaded);
    }
    // With an empty catalog nothing is normalized or dropped.
    defaults().set("syncExclusionOptions", "ghost,sharpening,noise");
    // The loop's last case left syncExcludeTransform false, hence no transform here. With no
    // parent known, sharpening and noise can't fold into detail, and ghost can't be told from a
    // real id.
    EXPECT_EQ(SyncExclusionPreferences::load(defaults(), SyncExclusionCatalog()),
              (IDs{"crop", "remove", "ghost", "sharpening", "noise"}));
}

TEST_F(SyncExclusionPreferencesTest, SavesNormalizedSortedIdsAndTheBooleans) {
    // A legacy id goes to its Boolean alone and leaves the string empty. The two false values must
    // be written out, since an absent Boolean would load as excluded.
    save({"transform"});
    EXPECT_EQ(defaults().string("syncExclusionOptions"), "");
    EXPECT_EQ(defaults().object("syncExcludeTransform"), PlistValue(true));
    EXPECT_EQ(defaults().object("syncExcludeCrop"), PlistValue(false));
    EXPECT_EQ(defaults().object("syncExcludeRetouch"), PlistValue(false));

    // Traced: sharpening and noise fold into detail, ghost is dropped as unknown, remove becomes
    // the syncExcludeRetouch Boolean, and the three ids left are joined in sorted order.
    save({"sharpening", "noise", "masks", "grain", "ghost", "remove"});
    EXPECT_EQ(defaults().string("syncExclusionOptions"), "detail,grain,masks");
    EXPECT_EQ(defaults().object("syncExcludeRetouch"), PlistValue(true));
    EXPECT_EQ(load(), (IDs{"detail", "grain", "masks", "remove"}));
}

TEST_F(SyncExclusionPreferencesTest, WireIdsAcceptOnlyDistinctExtraIds) {
    const std::pair<const char*, std::optional<IDs>> cases[] = {
        {"grain", IDs{"grain"}},
        {"sharpening,grain", IDs{"sharpening", "grain"}},
        {"detail", IDs{"detail"}},
        {"", std::nullopt},
        {"grain,grain", std::nullopt},
        {"grain,", std::nullopt},
        {",grain", std::nullopt},
        {"grain,,noise", std::nullopt},
        {"masks", std::nullopt},
        {"grain,crop", std::nullopt},
        {"transform", std::nullopt},
        {"remove", std::nullopt},
        {"ghost", std::nullopt},
        {"Grain", std::nullopt},
        {" grain", std::nullopt},
    };
    // Where load skips empty parts and unknown ids, wireIDs refuses the whole text for one of
    // them. It also refuses repeats, the three legacy ids and masks, though the catalog knows
    // them, and it compares without trimming or changing case.
    for (const auto& [text, answer] : cases) {
        EXPECT_EQ(SyncExclusionPreferences::wireIDs(text, settingsCatalog()), answer) << "'" << text << "'";
    }
    EXPECT_FALSE(SyncExclusionPreferences::wireIDs("grain", SyncExclusionCatalog()));
    EXPECT_FALSE(SyncExclusionPreferences::wireIDs("grain")) << "the test bundle has no catalog";
}

class SyncExclusionPresetStoreTest : public testing::PlatformTest {
protected:
    static SyncExclusionPreset preset(const char* id, std::string name, std::set<std::string> exclusions) {
        return SyncExclusionPreset{*Uuid::parse(id), std::move(name), std::move(exclusions)};
    }
    // Bytes go in as Data, because load does not accept the same JSON stored as text.
    void store(const std::string& json) {
        defaults().set(SyncExclusionPresetStore::kKey, PlistValue::Data(json.begin(), json.end()));
    }
    std::string stored() {
        auto data = defaults().data(SyncExclusionPresetStore::kKey);
        return data ? std::string(data->begin(), data->end()) : "<none>";
    }
};

TEST_F(SyncExclusionPresetStoreTest, StoresCompactJsonWithSortedKeysAndReadsItBack) {
    std::vector<SyncExclusionPreset> presets = {
        preset("6F1B0C1E-2E55-4F0E-9D3A-4B1C7E2A9F10", "Portraits", {"masks", "crop"}),
        preset("00000000-0000-4000-8000-000000000001", "Ünïcode \"quoted\"", {}),
    };
    // The list order survives although the second id sorts before the first, while masks and crop
    // come out as crop, masks because the set orders them. Non-ASCII letters stay as UTF-8 and the
    // quotes are escaped.
    SyncExclusionPresetStore::save(presets, defaults());
    EXPECT_EQ(stored(),
              R"([{"exclusions":["crop","masks"],"id":"6F1B0C1E-2E55-4F0E-9D3A-4B1C7E2A9F10","name":"Portraits"},)"
              R"({"exclusions":[],"id":"00000000-0000-4000-8000-000000000001","name":"Ünïcode \"quoted\""}])");
    EXPECT_EQ(SyncExclusionPresetStore::load(defaults()), presets);
    EXPECT_FALSE(defaults().contains(SyncExclusionPresetStore::kUnreadableKey));
}

TEST_F(SyncExclusionPresetStoreTest, DamagedValuesReadAsNoPresets) {
    const char* damaged[] = {
        R"([{"exclusions":[],"id":"6F1B0C1E-2E55-4F0E-9D3A-4B1C7E2A9F10"}])",             // no name
        R"([{"exclusions":[],"id":"not-a-uuid","name":"A"}])",
        R"([{"exclusions":[1],"id":"6F1B0C1E-2E55-4F0E-9D3A-4B1C7E2A9F10","name":"A"}])",
        R"({"exclusions":[]})",
        R"([{"exclusions":[],"id":"6F1B0C1E-2E55-4F0E-9D3A-4B1C7E2A9F10","name":"A"},)",  // cut short
        "",
    };
    // The cut short case holds one complete preset and still yields nothing. Damage has to come
    // back as an empty list, not as an exception.
    for (const char* json : damaged) {
        store(json);
        EXPECT_TRUE(SyncExclusionPresetStore::load(defaults()).empty()) << json;
    }
    // Keys beyond the three are ignored; ids of either case are read.
    store(R"([{"exclusions":["a"],"id":"6f1b0c1e-2e55-4f0e-9d3a-4b1c7e2a9f10","name":"A","colour":"red"}])");
    ASSERT_EQ(SyncExclusionPresetStore::load(defaults()).size(), 1u);
    defaults().set(SyncExclusionPresetStore::kKey, "[]");  // text, not data
    EXPECT_TRUE(SyncExclusionPresetStore::load(defaults()).empty());
}

TEST_F(SyncExclusionPresetStoreTest, ASaveOverADamagedListKeepsItsBytes) {
    const std::string damaged = R"([{"exclusions":[],"id":"6F1B0C1E-2E55-4F0E-9D3A-4B1C7E2A9F10","name":"Weddi)";
    store(damaged);
    std::vector<SyncExclusionPreset> presets = {preset("00000000-0000-4000-8000-000000000002", "New", {"grain"})};
    // The old bytes must be copied aside before the new list goes to the same key, or a damaged
    // list would be lost at the first save.
    SyncExclusionPresetStore::save(presets, defaults());
    EXPECT_EQ(SyncExclusionPresetStore::load(defaults()), presets);
    EXPECT_EQ(defaults().object(SyncExclusionPresetStore::kUnreadableKey),
              PlistValue(PlistValue::Data(damaged.begin(), damaged.end())));
    // The next save replaces a readable list and leaves the kept bytes alone.
    SyncExclusionPresetStore::save({}, defaults());
    EXPECT_EQ(stored(), "[]");
    EXPECT_EQ(defaults().object(SyncExclusionPresetStore::kUnreadableKey),
              PlistValue(PlistValue::Data(damaged.begin(), damaged.end())));
}

TEST_F(SyncExclusionPresetStoreTest, AListThatCannotBeEncodedWritesNothing) {
    SyncExclusionPresetStore::save({preset("00000000-0000-4000-8000-000000000002", "Kept", {})}, defaults());
    // Storing a readable list first shows that the failed save leaves the old value, rather than
    // clearing it or writing a part.
    std::string before = stored();
    // The byte FF can't occur in UTF-8, so this name has no valid JSON form.
    SyncExclusionPresetStore::save({preset("00000000-0000-4000-8000-000000000003", "bad \xFF name", {})}, defaults());
    EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace kestrune
