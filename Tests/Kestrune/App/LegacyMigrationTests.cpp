/*
 * Runs LegacyMigration over a simulated home and settings store, then checks both the report it
 * returns and what is left in the settings and on disk. The fixture plants the files and settings
 * of the earlier product, shifts their file times against a fixed clock and passes everything to
 * the migration explicitly. A finished run leaves a done flag in the new settings, and that flag
 * stops the next run. A test that needs a second working pass in the same home therefore removes
 * the flag first.
 */
#include "Kestrune/App/LegacyMigration.hpp"

#include "Kestrune/App/ShellServices.hpp"
#include "Platform/FileManager.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrune {
namespace {

using ::testing::ElementsAre;

// Passed to the migration as the current time, in seconds. The tests also set file ages against
// it, so the real clock has no influence on what counts as old.
constexpr double kMigrationNow = 1714558830;
constexpr double kDay = 86400;

// Moves, listings and deletions that all fail.
class FailingFileManager final : public FileManager {
public:
    // No value means that the listing itself failed, which differs from an empty vector for a
    // folder that was read and holds nothing.
    std::optional<std::vector<std::filesystem::path>> contents(const std::filesystem::path&) const override {
        return std::nullopt;
    }
    bool move(const std::filesystem::path&, const std::filesystem::path&) override { return false; }
    bool remove(const std::filesystem::path&) override { return false; }
};

// Holds the paths and helpers shared by the tests. The base class supplies the simulated session,
// so the home and both settings stores belong to that session.
class LegacyMigrationTest : public testing::PlatformTest {
protected:
    // The suite has the same name as the earlier bundle identifier that run() passes, so the store
    // and the file names searched for belong together.
    UserDefaults& old() { return sim().defaultsStorage().suite("com.local.Brimwold"); }
    std::filesystem::path library() { return sim().home().library(); }
    std::filesystem::path support() { return library() / "Application Support"; }
    // Creates the parent folders first, so a test can plant a deep path in one call. The content
    // matters only where a test passes its own text.
    void file(const std::filesystem::path& path, const std::string& text = "x") {
        Files::createDirectory(path.parent_path());
        Files::writeAtomically(path, text);
    }
    // Sets both the access and the modification time to the given number of days before the fixed
    // clock. For 31 days that is 1714558830 - 31 * 86400 = 1711880430. Call it after the contents
    // are in place, because creating an entry in a folder renews the folder's own modification
    // time.
    void age(const std::filesystem::path& path, double days) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(kMigrationNow - days * kDay);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // By default this is a normal start with the earlier store present. Tests replace the file
    // manager to make file work fail. Settings are still read and written through the two stores,
    // not through that manager.
    LegacyMigration::Report run(FileManager& files = FileManager::standard(), bool withOld = true) {
        return LegacyMigration::run(defaults(), withOld ? &old() : nullptr, "com.local.Brimwold", std::string("com.kestrune.app"),
                                    sim().home().home, files, kMigrationNow);
    }
    // An earlier home as the earlier product left it.
    void prepareEarlierHome() {
        // Four of these six keys are carried over, and the two with "dovrel" in their name arrive
        // with "kestrune" in its place. The window frame and the last root directory belong to the
        // system's own panels and windows and are left behind.
        old().setMany({{"showMenuBarIcon", false},
                       {"dovrelLanguage", "de"},
                       {"DovrelSettingsShown", true},
                       {"widgetTransparency", 0.2},
                       {"NSWindow Frame Settings", "0 0 100 100"},
                       {"NSOSPLastRootDirectory", PlistValue::Data{1}}});
        file(support() / "Dovrel" / "PluginBackups" / "old.lrplugin" / "Info.lua");
        file(support() / "Dovrel" / "Diagnostics" / "journal.json", "{}");
        // The backup folder itself is aged, not the file in it, and only after that file was
        // written. At 31 days it is just past the thirty-day limit.
        age(support() / "Dovrel" / "PluginBackups" / "old.lrplugin", 31);
        // One leftover for each of four Library folders: a plain folder, a file with an added
        // suffix, a saved state folder and a second preferences file. The first test expects them
        // in the report in this same order.
        file(library() / "Caches" / "com.local.Brimwold" / "cache.db");
        file(library() / "HTTPStorages" / "com.local.Brimwold.binarycookies");
        file(library() / "Saved Application State" / "com.local.Brimwold.savedState" / "windows.plist");
        file(library() / "Preferences" / "com.local.Brimwold.pilot.plist");
    }
};

// Follows one full migration from the report to the settings and the disk, then starts again to
// show that the done flag ends the second run early.
TEST_F(LegacyMigrationTest, AnEarlierHomeIsCarriedOverOnceAndTidied) {
    prepareEarlierHome();
    defaults().set("widgetTransparency", 0.5);  // already ours: kept
    auto report = run();
    // Of the six earlier keys two are never carried, and widgetTransparency already has a value
    // here, so 6 - 2 - 1 = 3 are copied.
    EXPECT_EQ(report.copiedKeys, 3);
    EXPECT_TRUE(report.movedSupportFolder);
    EXPECT_EQ(report.prunedBackups, 1);
    EXPECT_THAT(report.removedLeftovers,
                ElementsAre("Caches/com.local.Brimwold", "HTTPStorages/com.local.Brimwold.binarycookies",
                            "Saved Application State/com.local.Brimwold.savedState",
                            "Preferences/com.local.Brimwold.pilot.plist"))
        << "the earlier settings file went with its domain";
    // This file is gone although the list above does not name it: it is removed together with the
    // settings domain, so it is not reported as a leftover.
    EXPECT_FALSE(std::filesystem::exists(library() / "Preferences" / "com.local.Brimwold.plist"));
    EXPECT_FALSE(report.alreadyDone);

    EXPECT_FALSE(defaults().boolean("showMenuBarIcon"));
    EXPECT_EQ(defaults().string("kestruneLanguage"), "de");
    EXPECT_TRUE(defaults().boolean("KestruneSettingsShown"));
    EXPECT_FALSE(defaults().contains("dovrelLanguage"));
    EXPECT_FALSE(defaults().contains("NSWindow Frame Settings"));
    EXPECT_DOUBLE_EQ(defaults().real("widgetTransparency"), 0.5);
    EXPECT_FALSE(old().persistentDomain("com.local.Brimwold").has_value()) << "the earlier domain is removed";
    EXPECT_TRUE(defaults().boolean("legacyMigration.v1.done"));

    EXPECT_FALSE(std::filesystem::exists(support() / "Dovrel"));
    EXPECT_TRUE(std::filesystem::exists(support() / "Kestrune" / "Diagnostics" / "journal.json"));
    // Moving and pruning work together: the old backup is found under neither name, while the
    // folder that held it remains at the new place.
    EXPECT_FALSE(std::filesystem::exists(support() / "Kestrune" / "PluginBackups" / "old.lrplugin"));
    EXPECT_TRUE(std::filesystem::exists(support() / "Kestrune" / "PluginBackups"));

    // A second start does nothing, even if a leftover came back.
    file(library() / "Caches" / "com.local.Brimwold" / "cache.db");
    // Zero keys and an empty list could also come from a run that found nothing, so the returned
    // cache file is what proves that no cleaning took place.
    auto again = run();
    EXPECT_TRUE(again.alreadyDone);
    EXPECT_EQ(again.copiedKeys, 0);
    EXPECT_TRUE(again.removedLeftovers.empty());
    EXPECT_TRUE(std::filesystem::exists(library() / "Caches" / "com.local.Brimwold" / "cache.db"));
}

// When both support folders exist, entries are moved one by one. A name present on both sides is
// not overwritten: each side keeps its own content.
TEST_F(LegacyMigrationTest, BothSupportFoldersAreMergedAndASharedNameStaysBehind) {
    file(support() / "Dovrel" / "Diagnostics" / "journal.json", "earlier");
    file(support() / "Dovrel" / "SettingsBackups" / "a.kestrunesettings");
    file(support() / "Kestrune" / "Diagnostics" / "journal.json", "ours");
    auto report = run();
    // The SettingsBackups entry did move, but the report stays false because the earlier folder
    // still holds the shared Diagnostics.
    EXPECT_FALSE(report.movedSupportFolder);
    EXPECT_TRUE(std::filesystem::exists(support() / "Kestrune" / "SettingsBackups" / "a.kestrunesettings"));
    EXPECT_EQ(Files::readRegularFile(support() / "Kestrune" / "Diagnostics" / "journal.json", 100), "ours");
    EXPECT_EQ(Files::readRegularFile(support() / "Dovrel" / "Diagnostics" / "journal.json", 100), "earlier");

    // Without the shared name the earlier folder ends empty and goes.
    defaults().remove("legacyMigration.v1.done");
    // Removing the whole Diagnostics folder on the new side frees the name, so the second pass can
    // move the last entry and delete the emptied folder.
    std::filesystem::remove_all(support() / "Kestrune" / "Diagnostics");
    EXPECT_TRUE(run().movedSupportFolder);
    EXPECT_FALSE(std::filesystem::exists(support() / "Dovrel"));
}

// Puts one item on each side of the thirty-day limit into both backup folders, which makes four
// items.
TEST_F(LegacyMigrationTest, OnlyBackupsOlderThanThirtyDaysArePruned) {
    for (const char* folder : {"PluginBackups", "ManualUpdateBackups"}) {
        for (int days : {31, 29}) {
            auto item = support() / "Kestrune" / folder / (std::to_string(days) + ".lrplugin");
            file(item / "Info.lua");
            // The age goes on the item folder, after its file was created. In the other order the
            // new file would give the folder a current modification time.
            age(item, days);
        }
    }
    // Only the 31-day item of each folder goes, so two folders give 2.
    EXPECT_EQ(run().prunedBackups, 2);
    EXPECT_FALSE(std::filesystem::exists(support() / "Kestrune" / "PluginBackups" / "31.lrplugin"));
    EXPECT_TRUE(std::filesystem::exists(support() / "Kestrune" / "PluginBackups" / "29.lrplugin"));
    EXPECT_TRUE(std::filesystem::exists(support() / "Kestrune" / "ManualUpdateBackups" / "29.lrplugin"));
}

// The earlier settings file may hold the user's only copy of the settings, so its deletion depends
// on whether a store for that suite was supplied, not on whether any key was found.
TEST_F(LegacyMigrationTest, TheEarlierSettingsFileGoesOnlyOnceItWasRead) {
    auto preferences = library() / "Preferences" / "com.local.Brimwold.plist";
    // Without a store for the earlier suite its settings were never read: the file stays.
    file(preferences, "<?xml version=\"1.0\"?><plist><dict><key>broken");
    auto report = LegacyMigration::run(defaults(), nullptr, "com.local.Brimwold", std::string("com.kestrune.app"),
                                       sim().home().home, FileManager::standard(), kMigrationNow);
    EXPECT_THAT(report.removedLeftovers, ElementsAre());
    EXPECT_TRUE(std::filesystem::exists(preferences));

    // Read, even though empty: deleted.
    defaults().remove("legacyMigration.v1.done");
    // Replaces the broken text with a valid, empty dictionary, so there is a file to read but no
    // key to copy.
    Files::writeAtomically(preferences, PlistValue(PlistValue::Dictionary{}).toXml());
    // The centre is declared before the storage that receives it, so it is destroyed after it. A
    // storage of its own is built once the new file is written, which keeps anything the session's
    // storage loaded earlier out of this pass.
    NotificationCenter center;
    UserDefaultsStorage fresh(sim().home().preferences(), center);
    report = LegacyMigration::run(defaults(), &fresh.suite("com.local.Brimwold"), "com.local.Brimwold",
                                  std::string("com.kestrune.app"), sim().home().home, FileManager::standard(), kMigrationNow);
    // No key was copied and the file is still deleted, this time as a reported leftover.
    EXPECT_EQ(report.copiedKeys, 0);
    EXPECT_THAT(report.removedLeftovers, ElementsAre("Preferences/com.local.Brimwold.plist"));
}

// Covers a link in three places: as the support folder itself, as a parent of a leftover, and as
// the leftover. The first two are left alone; in the third only the link is removed.
TEST_F(LegacyMigrationTest, LinksAreNeverFollowed) {
    auto outside = sim().root() / "outside";
    file(outside / "precious" / "photo.txt", "keep");
    Files::createDirectory(support());
    std::filesystem::create_directory_symlink(outside, support() / "Dovrel");
    Files::createDirectory(library());
    std::filesystem::create_directory_symlink(outside, library() / "Caches");
    // Because Caches points to the outside folder, this file can also be reached as
    // Caches/com.local.Brimwold/data, exactly where the cleaning looks for a leftover.
    file(outside / "com.local.Brimwold" / "data");
    std::filesystem::create_directory_symlink(outside, library() / "WebKit-target");
    Files::createDirectory(library() / "WebKit");
    std::filesystem::create_directory_symlink(outside / "precious", library() / "WebKit" / "com.local.Brimwold");

    auto report = run();
    EXPECT_FALSE(report.movedSupportFolder);
    EXPECT_TRUE(std::filesystem::is_symlink(support() / "Dovrel"));
    // The status of the link itself is queried, so even a moved link whose target could not be
    // resolved would count as present and fail the check.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(support() / "Kestrune")));
    EXPECT_TRUE(std::filesystem::exists(outside / "com.local.Brimwold" / "data")) << "not reached through Caches";
    EXPECT_THAT(report.removedLeftovers, ElementsAre("WebKit/com.local.Brimwold"));
    EXPECT_TRUE(std::filesystem::exists(outside / "precious" / "photo.txt")) << "the link went, not its target";
}

// The flag records that the migration was attempted, not that each step succeeded. Files that
// could not be moved or deleted therefore stay where they are, and a later start does not try
// again.
TEST_F(LegacyMigrationTest, TheGuardIsSetEvenWhenEveryMoveAndDeletionFails) {
    prepareEarlierHome();
    FailingFileManager failing;
    auto report = run(failing);
    EXPECT_FALSE(report.movedSupportFolder);
    EXPECT_EQ(report.prunedBackups, 0);
    EXPECT_TRUE(report.removedLeftovers.empty());
    // One more than in the first test, because widgetTransparency has no value of its own here and
    // is copied as well.
    EXPECT_EQ(report.copiedKeys, 4) << "the settings do not depend on the files";
    EXPECT_TRUE(defaults().boolean("legacyMigration.v1.done"));
    EXPECT_TRUE(std::filesystem::exists(support() / "Dovrel"));
}

// The live service takes no arguments, so this shows that it finds the session's own settings and
// home. One renamed key and one moved file are enough to prove that both halves ran.
TEST_F(LegacyMigrationTest, ProcessEntryRunsItOverTheSessionsHome) {
    prepareEarlierHome();
    ShellServices::live().runLegacyMigration();
    EXPECT_TRUE(defaults().boolean("legacyMigration.v1.done"));
    EXPECT_EQ(defaults().string("kestruneLanguage"), "de");
    EXPECT_TRUE(std::filesystem::exists(support() / "Kestrune" / "Diagnostics" / "journal.json"));
}

}  // namespace
}  // namespace kestrune
