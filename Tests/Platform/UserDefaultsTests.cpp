/*
 * Stores settings through the simulated platform and checks what comes back from memory, from the
 * file and from a second storage opened over the same preferences folder, which stands for the
 * next launch. The first tests cover typed reads, registered values, change notices and separate
 * domains. The later ones put chosen bytes, links or pipes where the settings file belongs before
 * a storage loads it. They separate three outcomes: content that parses is rewritten without loss,
 * content that does not parse is moved aside, and a file that cannot be read is left alone for the
 * whole run.
 */
#include "Support/PlatformTest.hpp"

#include "Platform/Files.hpp"
#include "Support/FileAccess.hpp"
#include "Support/PlistFixtures.hpp"

#include <fstream>
#include <functional>
#include <limits>
#include <sys/stat.h>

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
        // The first storage is still alive here, so the values must have reached the disk when
        // they were set, not when the storage was destroyed.
        UserDefaultsStorage reloaded(preferences, center);
        auto& again = reloaded.standard();
        EXPECT_TRUE(again.boolean("flag"));
        EXPECT_EQ(again.integer("count"), -42);
        EXPECT_DOUBLE_EQ(again.real("ratio"), 0.25);
        EXPECT_EQ(again.string("name"), "Kestrune");
        EXPECT_EQ(again.data("blob"), (PlistValue::Data{0, 1, 2, 255}));
        // The next line dereferences the nested object, so a missing dictionary has to stop the
        // test here.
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
    // The two reads convert separately: 0.5 is true but truncates to 0, "YES" is true but holds no
    // digits and gives 0, and "7" gives true and 7. Data converts to neither.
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
    // Relies on the data entry being the last of the table, since the loop leaves its value under
    // "k".
    EXPECT_EQ(defaults().data("k"), (PlistValue::Data{1}));
}

// Reals are cut toward zero, so -7.9 gives -7, and those outside the 64-bit range give 0.
// Converting such a real directly is undefined in C++, so the range has to be tested before the
// cast.
TEST_F(PlatformTest, AnIntegerReadOfARealNoIntegerHoldsIsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double stored;
        std::int64_t asInteger;
    };
    // 9.2e18 still fits, while 9223372036854775808.0 is 2^63, one more than the largest
    // std::int64_t. That maximum itself rounds up to 2^63 as a double, so an upper test written
    // with <= against it would let this case through. NaN fails every ordered comparison and needs
    // to end at 0 too.
    const Case cases[] = {
        {1.0, 1},    {-7.9, -7},    {9.2e18, 9200000000000000000},
        {1e19, 0},   {-1e19, 0},    {9223372036854775808.0, 0},
        {1e300, 0},  {infinity, 0}, {nan, 0},
    };
    for (const auto& c : cases) {
        defaults().set("k", c.stored);
        EXPECT_EQ(defaults().integer("k"), c.asInteger) << c.stored;
    }
}

TEST_F(PlatformTest, ANumberReadTakesOnlyValuesStoredAsNumbers) {
    struct Case {
        const char* name;
        std::optional<PlistValue> stored;
        std::optional<double> number;
    };
    // An empty result means "not stored as a number", which a caller can tell from a stored 0. The
    // Boolean counts as no number here, although integer() reads it as 1; 2^63 is too large for a
    // signed integer but is exact as a double.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"real", PlistValue(0.3), 0.3},
        {"integer", PlistValue(2), 2.0},
        {"a huge integer", PlistValue(PlistValue::UnsignedInteger{std::uint64_t{1} << 63}), 9223372036854775808.0},
        {"text of a number", PlistValue("0.3"), std::nullopt},
        {"other text", PlistValue("x"), std::nullopt},
        {"Boolean", PlistValue(true), std::nullopt},
        {"date", PlistValue(PlistValue::Date::fromUnixSeconds(1e9)), std::nullopt},
        {"data", PlistValue(PlistValue::Data{1}), std::nullopt},
        {"list", PlistValue(PlistValue::Array{1.0}), std::nullopt},
    };
    for (const auto& c : cases) {
        // Clearing the key keeps the absent case independent of its place in the table.
        defaults().remove("k");
        if (c.stored) defaults().set("k", *c.stored);
        EXPECT_EQ(defaults().number("k"), c.number) << c.name;
    }
    defaults().set("k", "0.3");
    EXPECT_DOUBLE_EQ(defaults().real("k"), 0.3) << "the coercing read still converts text";
}

TEST_F(PlatformTest, RegistrationDomainAnswersOnlyWhereNothingIsStored) {
    defaults().set("syncExcludeCrop", false);
    // Registration comes after the store and gives the opposite value, so a registration that
    // overwrote stored values would show as true on the next line.
    defaults().registerDefaults({{"syncExcludeCrop", true}, {"syncExcludeRetouch", true}});
    EXPECT_FALSE(defaults().boolean("syncExcludeCrop"));
    EXPECT_TRUE(defaults().boolean("syncExcludeRetouch"));
    auto all = defaults().dictionaryRepresentation();
    EXPECT_EQ(all.at("syncExcludeCrop"), PlistValue(false));
    EXPECT_EQ(all.at("syncExcludeRetouch"), PlistValue(true));
    // Registered values are never written to disk.
    auto persisted = defaults().persistentDomain("com.kestrune.app");
    // The domain exists because syncExcludeCrop was stored; without that one stored value there
    // might be nothing to look into.
    ASSERT_TRUE(persisted);
    EXPECT_EQ(persisted->count("syncExcludeRetouch"), 0u);
}

TEST_F(PlatformTest, ChangesPostOneNoticeAndEqualWritesNone) {
    int notices = 0;
    // Delivery on the posting thread means the count is already up to date when each setter
    // returns, so the test needs no waiting.
    auto token = platform().notifications.addObserver(kUserDefaultsDidChangeNotification, &defaults(),
                                                      DeliveryQueue::postingThread,
                                                      [&](const Notification&) { ++notices; });
    defaults().set("a", 1);
    defaults().set("a", 1);
    defaults().remove("a");
    defaults().remove("a");
    defaults().setMany({{"b", 1}, {"c", 2}});
    // The first set, the first remove and setMany give one notice each. The repeated set and the
    // remove of an absent key change nothing, and setMany posts once for its two keys.
    EXPECT_EQ(notices, 3);
}

TEST_F(PlatformTest, SuitesKeepTheirOwnDomain) {
    auto& legacy = sim().defaultsStorage().suite("com.local.Brimwold");
    legacy.set("oldKey", "old");
    EXPECT_FALSE(defaults().contains("oldKey"));
    EXPECT_EQ(defaults().persistentDomain("com.local.Brimwold")->at("oldKey"), PlistValue("old"));
    // The removal goes through another domain's object, yet the suite reference taken earlier must
    // see it, and the file must go as well as the values.
    defaults().removePersistentDomain("com.local.Brimwold");
    EXPECT_FALSE(legacy.contains("oldKey"));
    EXPECT_FALSE(std::filesystem::exists(sim().defaultsStorage().fileFor("com.local.Brimwold")));
}

TEST(UserDefaultsFileTest, AnUnreadableFileIsSetAsideBeforeAnythingOverwritesIt) {
    SimulatedPlatform sim;
    auto file = sim.defaultsStorage().fileFor("com.kestrune.app");
    // A fresh storage over a damaged file, as at the next launch.
    {
        // The inner scope closes the stream, so the bytes are on disk before the storage below
        // reads them.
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
    // This is the first write after the failed load. The damaged bytes have already moved to the
    // other path, so it creates a new file holding just this key.
    defaults.set("fresh", true);
    EXPECT_EQ(storage.persistentDomain("com.kestrune.app")->size(), 1u);
    auto kept = Files::readRegularFile(*aside, 1 << 20);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("broken"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

namespace Fixture = testing::BinaryPlistFixture;

// A settings file as the next launch meets it: written here, then read by a fresh storage.
class SettingsFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() { return sim.defaultsStorage().fileFor("com.kestrune.app"); }
    // The new storage is built before the old one is destroyed, and it shares only the folder and
    // the notification center with it. References taken from the old storage must not be used
    // after this call.
    UserDefaultsStorage& nextLaunch() {
        storage = std::make_unique<UserDefaultsStorage>(sim.home().preferences(), center);
        return *storage;
    }
    // Reads the disk directly, past any storage. A file that cannot be read and one that does not
    // parse both give an empty result, so comparing with an expected value fails in either case.
    std::optional<PlistValue> fileValue() {
        auto bytes = Files::readRegularFile(file(), 1 << 20);
        return bytes ? PlistValue::parse(*bytes) : std::nullopt;
    }
    // Log lines since the last call that begin with `start`.
    std::vector<std::string> logged(const std::string& start) {
        std::vector<std::string> found;
        auto records = sim.logRecords();
        for (std::size_t i = seen; i < records.size(); ++i) {
            // Searching backward from position 0 can match only at the start of the message, and
            // an empty `start` matches every line.
            if (records[i].message.rfind(start, 0) == 0) found.push_back(records[i].message);
        }
        // Skips the lines that did not match too, so a later call with another prefix will not
        // find them.
        seen = records.size();
        return found;
    }
    // Index of the first log record not yet looked at. It starts at 0, so the first call also
    // covers whatever was logged while the fixture was set up.
    std::size_t seen = 0;

    // Members are destroyed in reverse order: the storage goes first, while the center it was
    // given and the simulated folders still exist.
    SimulatedPlatform sim;
    NotificationCenter center;
    std::unique_ptr<UserDefaultsStorage> storage;
};

TEST_F(SettingsFileTest, WhatRealFilesHoldSurvivesALoadAndAWriteExactly) {
    using Dictionary = PlistValue::Dictionary;
    struct Case {
        const char* name;
        std::string bytes;
        Dictionary values;
    };
    // Each entry breaks under a plausible shortcut. Text ended at a NUL would lose "\0b", 1e20
    // seconds exceeds a 64-bit integer, whole seconds would turn -0.5 into 0, and 2^63 does not
    // fit a signed integer. At 700000000 a double still resolves steps of about 0.0000001, so the
    // microsecond has to survive.
    const Case cases[] = {
        {"a UTF-16 key with NUL", Fixture::oneEntry(Fixture::utf16({'a', 0}), Fixture::smallInteger(1)),
         {{std::string("a\0", 2), 1}}},
        {"a text with NUL", Fixture::oneEntry(Fixture::ascii("k"), Fixture::ascii(std::string("a\0b", 3))),
         {{"k", std::string("a\0b", 3)}}},
        {"a date 1e20 s after 2001", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(1e20)),
         {{"k", PlistValue::Date::sinceReferenceDate(1e20)}}},
        {"the distant past", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(-63114076800.0)),
         {{"k", PlistValue::Date::sinceReferenceDate(-63114076800.0)}}},
        {"a fraction before 2001", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(-0.5)),
         {{"k", PlistValue::Date::sinceReferenceDate(-0.5)}}},
        {"microseconds", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(700000000.000001)),
         {{"k", PlistValue::Date::sinceReferenceDate(700000000.000001)}}},
        {"2^63", Fixture::oneEntry(Fixture::ascii("k"), Fixture::wideInteger(0, std::uint64_t{1} << 63)),
         {{"k", PlistValue::UnsignedInteger{std::uint64_t{1} << 63}}}},
        {"a keyed archive's UID", Fixture::oneEntry(Fixture::ascii("$top"), "\x80\x01"), {{"$top", PlistValue::Uid{1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Files::writeAtomically(file(), c.bytes));
        auto& defaults = nextLaunch().standard();
        defaults.set("added", true);  // the whole file is written again
        Dictionary expected = c.values;
        expected["added"] = true;
        EXPECT_EQ(fileValue(), PlistValue(expected));
        // No set-aside file shows that the load accepted the bytes, so the equal result did not
        // come from starting over.
        EXPECT_FALSE(storage->setAsideFile("com.kestrune.app"));
        EXPECT_EQ(nextLaunch().standard().dictionaryRepresentation(), expected) << "and the next launch reads it";
    }
}

TEST_F(SettingsFileTest, BytesThatDoNotParseAreSetAsideWithOneLogLine) {
    // The literal is split after \x81 because a hex escape takes every hex digit that follows, and
    // "cd" would be read as part of it. The last two entries are not damaged text: an empty file
    // is not taken as empty settings, and a list parses but is no dictionary.
    const std::pair<const char*, std::string> cases[] = {
        {"a key of the byte 0x8D", Fixture::oneEntry(Fixture::ascii("\x8D"), Fixture::smallInteger(1))},
        {"an ASCII text with 0x81", Fixture::oneEntry(Fixture::ascii("k"), Fixture::ascii("ab\x81" "cd"))},
        {"cut-off XML", "<?xml version=\"1.0\"?><plist><dict><key>broken"},
        {"an empty file", ""},
        {"a list at the top", PlistValue(PlistValue::Array{1}).toBinary()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Emptying the folder removes the previous case's set-aside copy as well as its settings
        // file, so each case starts alone.
        std::filesystem::remove_all(sim.home().preferences());
        Files::createDirectory(sim.home().preferences());
        ASSERT_TRUE(Files::writeAtomically(file(), bytes));
        const auto before = sim.logRecords().size();
        auto& defaults = nextLaunch().standard();
        EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
        auto aside = storage->setAsideFile("com.kestrune.app");
        ASSERT_TRUE(aside);
        EXPECT_EQ(Files::readRegularFile(*aside, 1 << 20), bytes) << "kept byte for byte";
        EXPECT_EQ(sim.logRecords().size(), before + 1);
        // The prefix stops before the reason, which differs from case to case. Together with the
        // count above, it shows that the single new record is this one.
        EXPECT_EQ(logged("set aside the unreadable settings file " + file().string() + " as " + aside->string() + ": ").size(), 1u);
        defaults.set("fresh", true);
        EXPECT_EQ(fileValue(), PlistValue(PlistValue::Dictionary{{"fresh", true}}));
    }
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNeitherSetAsideNorWritten) {
    const std::string kept = PlistValue(PlistValue::Dictionary{{"kept", 1}}).toBinary();
    auto other = sim.root() / "elsewhere.plist";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    };
    // The reasons are the system's error texts. The link is refused even though its target is
    // readable, and a pipe without a writer would block an ordinary open, so the load must find
    // out what it has without waiting. The lambdas run later, once the folder has been made anew.
    const Case cases[] = {
        {"no permission to read",
         [&] {
             Files::writeAtomically(file(), kept);
             std::filesystem::permissions(file(), std::filesystem::perms::none);
         },
         "Permission denied"},
        {"a symbolic link",
         [&] {
             Files::writeAtomically(other, kept);
             std::filesystem::create_symlink(other, file());
         },
         "Too many levels of symbolic links"},
        {"a folder", [&] { Files::createDirectory(file()); }, "Invalid argument"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }, "Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(sim.home().preferences());
        Files::createDirectory(sim.home().preferences());
        c.arrange();
        // Taken without following a link, so that the link itself, not its target, is compared
        // after the writes.
        const auto status = std::filesystem::symlink_status(file());
        // Permission bits do not hold back a process with root's rights, which could read the
        // first case's file anyway. The guard lasts until the end of this pass.
        testing::WithoutFileAccessOverride asAUser;
        auto& defaults = nextLaunch().standard();
        EXPECT_FALSE(defaults.contains("kept"));
        defaults.set("changed", true);
        EXPECT_TRUE(defaults.boolean("changed")) << "the values in memory serve this run";
        // Removing the domain would normally delete its file; here the file was not read, so it
        // has to stay.
        defaults.removePersistentDomain("com.kestrune.app");
        EXPECT_EQ(std::filesystem::symlink_status(file()).type(), status.type());
        EXPECT_EQ(std::filesystem::symlink_status(file()).permissions(), status.permissions());
        EXPECT_FALSE(storage->setAsideFile("com.kestrune.app"));
        defaults.set("again", true);
        // The empty prefix takes every line of this pass. Two sets and a removal came after the
        // load, yet the refusal to write is logged once.
        const auto lines = logged("");
        ASSERT_EQ(lines.size(), 2u) << "one line at load, one at the first write left out";
        EXPECT_EQ(lines[0].rfind("cannot read the settings file " + file().string() + " (" + c.reason + ")", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], "not writing the settings file " + file().string() + " in this run: it could not be read");
        if (status.type() == std::filesystem::file_type::regular) {
            // The test itself needs read permission to compare the contents, so it is granted
            // after the permissions have been checked.
            std::filesystem::permissions(file(), std::filesystem::perms::owner_read);
            EXPECT_EQ(Files::readRegularFile(file(), 1 << 20), kept);
        }
        // Only the link case creates this file; for the others the fallback makes the comparison
        // pass. A write through the link would show up here.
        EXPECT_EQ(Files::readRegularFile(other, 1 << 20).value_or(kept), kept);
        std::filesystem::remove(other);
    }
}

// One text that is not UTF-8 holds back the whole file, not just its own key, so the disk keeps
// the last state that could be written. Unlike a file that could not be read at load, this block
// ends within the same run once the value is gone.
TEST_F(SettingsFileTest, AValueThatWouldNotReadBackIsNotWritten) {
    auto& defaults = sim.defaults();
    defaults.set("good", 1);
    defaults.set("bad", "ab\x81" "cd");
    EXPECT_EQ(defaults.string("bad"), "ab\x81" "cd") << "it stays in memory";
    // The file still has what the first set wrote, neither emptied nor half replaced.
    EXPECT_EQ(fileValue(), PlistValue(PlistValue::Dictionary{{"good", 1}}));
    EXPECT_EQ(logged("not writing the settings file " + file().string() + ": binary property list: a text is not UTF-8").size(), 1u);
    defaults.remove("bad");
    defaults.set("later", 2);
    // With "bad" removed the next write goes through, and it holds the earlier value as well as
    // the new one.
    EXPECT_EQ(fileValue(), PlistValue(PlistValue::Dictionary{{"good", 1}, {"later", 2}}));
}

}  // namespace
}  // namespace kestrune
