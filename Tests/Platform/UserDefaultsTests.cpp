#include "Support/PlatformTest.hpp"

#include "Platform/Files.hpp"

#include <fstream>

namespace kestrune {
namespace {

using testing::PlatformTest;

TEST(UserDefaultsFileTest, ValuesSurviveAReloadFromDisk) {
    std::filesystem::path preferences;
    {
        SimulatedPlatform sim;
        preferences = sim.home().preferences();
        auto& defaults = sim.defaults();
        defaults.set("flag", true);
        defaults.set("count", std::int64_t{-42});
        defaults.set("ratio", 0.25);
        defaults.set("name", "Kestrune");
        defaults.set("blob", PlistValue::Data{0, 1, 2, 255});
        defaults.set("nested", PlistValue::Dictionary{{"list", PlistValue::Array{1, "two"}}});

        NotificationCenter center;
        UserDefaultsStorage reloaded(preferences, center);
        auto& again = reloaded.standard();
        EXPECT_TRUE(again.boolean("flag"));
        EXPECT_EQ(again.integer("count"), -42);
        EXPECT_DOUBLE_EQ(again.real("ratio"), 0.25);
        EXPECT_EQ(again.string("name"), "Kestrune");
        EXPECT_EQ(again.data("blob"), (PlistValue::Data{0, 1, 2, 255}));
        ASSERT_TRUE(again.dictionary("nested"));
        EXPECT_EQ(again.object("nested")->dictionaryValue()->at("list"), (PlistValue(PlistValue::Array{1, "two"})));
    }
}

TEST_F(PlatformTest, CoercionsFollowThePlatformRules) {
    struct Case {
        PlistValue stored;
        bool asBool;
        std::int64_t asInteger;
    };
    const Case cases[] = {
        {PlistValue(true), true, 1},     {PlistValue(false), false, 0}, {PlistValue(2), true, 2},
        {PlistValue(0), false, 0},       {PlistValue(0.5), true, 0},    {PlistValue("YES"), true, 0},
        {PlistValue("true"), true, 0},   {PlistValue("no"), false, 0},  {PlistValue("7"), true, 7},
        {PlistValue(PlistValue::Data{1}), false, 0},
    };
    for (const auto& c : cases) {
        defaults().set("k", c.stored);
        EXPECT_EQ(defaults().boolean("k"), c.asBool) << c.stored.toXml();
        EXPECT_EQ(defaults().integer("k"), c.asInteger) << c.stored.toXml();
    }
    EXPECT_FALSE(defaults().boolean("absent"));
    EXPECT_EQ(defaults().data("k"), (PlistValue::Data{1}));
}

TEST_F(PlatformTest, RegistrationDomainAnswersOnlyWhereNothingIsStored) {
    defaults().set("syncExcludeCrop", false);
    defaults().registerDefaults({{"syncExcludeCrop", true}, {"syncExcludeRetouch", true}});
    EXPECT_FALSE(defaults().boolean("syncExcludeCrop"));
    EXPECT_TRUE(defaults().boolean("syncExcludeRetouch"));
    auto all = defaults().dictionaryRepresentation();
    EXPECT_EQ(all.at("syncExcludeCrop"), PlistValue(false));
    EXPECT_EQ(all.at("syncExcludeRetouch"), PlistValue(true));
    // Registered values are never written to disk.
    auto persisted = defaults().persistentDomain("com.kestrune.app");
    ASSERT_TRUE(persisted);
    EXPECT_EQ(persisted->count("syncExcludeRetouch"), 0u);
}

TEST_F(PlatformTest, ChangesPostOneNoticeAndEqualWritesNone) {
    int notices = 0;
    auto token = platform().notifications.addObserver(kUserDefaultsDidChangeNotification, &defaults(),
                                                      DeliveryQueue::postingThread,
                                                      [&](const Notification&) { ++notices; });
    defaults().set("a", 1);
    defaults().set("a", 1);
    defaults().remove("a");
    defaults().remove("a");
    defaults().setMany({{"b", 1}, {"c", 2}});
    EXPECT_EQ(notices, 3);
}

TEST_F(PlatformTest, SuitesKeepTheirOwnDomain) {
    auto& legacy = sim().defaultsStorage().suite("com.local.Brimwold");
    legacy.set("oldKey", "old");
    EXPECT_FALSE(defaults().contains("oldKey"));
    EXPECT_EQ(defaults().persistentDomain("com.local.Brimwold")->at("oldKey"), PlistValue("old"));
    defaults().removePersistentDomain("com.local.Brimwold");
    EXPECT_FALSE(legacy.contains("oldKey"));
    EXPECT_FALSE(std::filesystem::exists(sim().defaultsStorage().fileFor("com.local.Brimwold")));
}

TEST(UserDefaultsFileTest, AnUnreadableFileIsSetAsideBeforeAnythingOverwritesIt) {
    SimulatedPlatform sim;
    auto file = sim.defaultsStorage().fileFor("com.kestrune.app");
    // A fresh storage over a damaged file, as at the next launch.
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?><plist><dict><key>broken";
    }
    NotificationCenter center;
    UserDefaultsStorage storage(sim.home().preferences(), center);
    auto& defaults = storage.standard();
    EXPECT_FALSE(defaults.contains("broken"));
    // A domain that could not be read is no domain, until something is stored in it.
    EXPECT_FALSE(storage.persistentDomain("com.kestrune.app").has_value());
    auto aside = storage.setAsideFile("com.kestrune.app");
    ASSERT_TRUE(aside);
    defaults.set("fresh", true);
    EXPECT_EQ(storage.persistentDomain("com.kestrune.app")->size(), 1u);
    auto kept = Files::readRegularFile(*aside, 1 << 20);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("broken"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace kestrune
