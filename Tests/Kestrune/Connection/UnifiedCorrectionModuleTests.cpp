/*
 * Checks the correction module that the plug-in carries and the removal of the separate legacy
 * module that it replaces. The first tests damage the carried files or the installed copy and ask
 * validate and ready for their verdict. The others place a legacy module and follow it through
 * preflight, archiving, a trial extraction and removal; whatever goes wrong, the legacy module
 * must still be there. Comparisons rest on inventories of a folder's files, and the last test
 * checks that an unchanged folder is not read again for them.
 */
#include "Kestrune/Connection/ConnectionTest.hpp"
#include "Support/BytesRead.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Platform/Uuid.hpp"
#include "Kestrune/Connection/CorrectionModuleInstaller.hpp"

#include <cstdint>
#include <fstream>
#include <string>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::ConnectionTest;

class UnifiedCorrectionModuleTest : public ConnectionTest {
protected:
    fs::path module() { return carried() / "Correction"; }
    void installLegacyChanged() {
        installLegacy();
        write(legacy() / "Scrub.lua", "-- changed\n");
    }
    // Goes by the name prefix alone, so an archive left by a failed attempt is counted as well.
    std::vector<std::string> archives() {
        std::vector<std::string> found;
        for (const auto& name : names(backups())) {
            if (name.starts_with("legacy-correction-")) found.push_back(name);
        }
        return found;
    }
};

TEST_F(UnifiedCorrectionModuleTest, TheBundledModuleIsSoundAndAcceptsBothLegacyReleases) {
    auto validated = UnifiedCorrectionModule::validate(installation());
    ASSERT_TRUE(validated.ok()) << validated.error().description();
    auto accepted = UnifiedCorrectionModule::acceptedLegacy(installation());
    ASSERT_TRUE(accepted.ok());
    // The digests in the bundle are those of the accepted releases' files.
    ASSERT_EQ(accepted.value().size(), 2u);
    // Computes the inventory of each release afresh from its files, so a bundle whose digests were
    // not kept in step with them fails here.
    for (const char* release : {"2.3", "2.4"}) {
        auto inventory = CorrectionModuleInstaller::inventory(fs::path(kestrune::testing::legacyCorrectionReleases()) /
                                                              (std::string("Quorvale-") + release) / "Quorvale.lrplugin");
        ASSERT_TRUE(inventory);
        EXPECT_THAT(accepted.value(), ::testing::Contains(*inventory)) << release;
    }
}

TEST_F(UnifiedCorrectionModuleTest, RefusesAnIncompleteOrUnsoundModule) {
    const std::string incomplete = "The Kestrune bundle with correction is damaged or missing.";
    const std::string moduleJson = "{\"schema\": 1, \"pluginIdentifier\": \"com.kestrune.lightroom\", \"protocol\": \"v4\"}";
    auto replaceInInfo = [](const fs::path& plugin, const std::string& from, const std::string& to) {
        auto text = read(plugin / "Info.lua");
        // If the text is not in Info.lua, find gives npos and replace throws, so a case cannot
        // pass by changing nothing.
        text.replace(text.find(from), from.size(), to);
        write(plugin / "Info.lua", text);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        std::string expected;
    };
    // The module must hold exactly its expected files, hidden ones included, none of them empty.
    // The two JSON files fail differently: a Module.json that cannot be parsed counts as
    // incomplete, while a LegacyAdapters.json that cannot be decoded gives the decoding error. One
    // that decodes but holds no usable release is incomplete again.
    const Case cases[] = {
        {"extra hidden file", [](const fs::path& m) { write(m / ".DS_Store", "x"); }, incomplete},
        {"extra file deeper", [](const fs::path& m) { write(m / "Extra" / "Init.lua", "x"); }, incomplete},
        {"without Crop.lua", [](const fs::path& m) { fs::remove(m / "Crop.lua"); }, incomplete},
        {"empty Shutdown.lua", [](const fs::path& m) { write(m / "Shutdown.lua", ""); }, incomplete},
        {"a link among the files",
         [](const fs::path& m) {
             // The content can still be read through the link, so it is the link itself that is
             // refused, with an error of its own.
             fs::rename(m / "Init.lua", m.parent_path() / "Init.lua");
             fs::create_symlink("../Init.lua", m / "Init.lua");
         },
         description(PluginInstallerFailure::invalidBundle)},
        {"schema 2",
         [](const fs::path& m) { write(m / "Module.json", "{\"schema\": 2, \"pluginIdentifier\": \"com.kestrune.lightroom\", \"protocol\": \"v4\"}"); },
         incomplete},
        {"protocol v3",
         [](const fs::path& m) { write(m / "Module.json", "{\"schema\": 1, \"pluginIdentifier\": \"com.kestrune.lightroom\", \"protocol\": \"v3\"}"); },
         incomplete},
        {"identifier in another case",
         [](const fs::path& m) { write(m / "Module.json", "{\"schema\": 1, \"pluginIdentifier\": \"com.Kestrune.lightroom\", \"protocol\": \"v4\"}"); },
         incomplete},
        {"module manifest empty object", [](const fs::path& m) { write(m / "Module.json", "{}"); }, incomplete},
        {"module manifest not JSON", [](const fs::path& m) { write(m / "Module.json", "schema: 1"); }, incomplete},
        {"no accepted release", [](const fs::path& m) { write(m / "LegacyAdapters.json", "[]"); }, incomplete},
        {"an empty release", [](const fs::path& m) { write(m / "LegacyAdapters.json", "[{}]"); }, incomplete},
        {"a digest of 63 characters",
         [](const fs::path& m) { write(m / "LegacyAdapters.json", "[{\"Info.lua\": \"" + std::string(63, 'a') + "\"}]"); },
         incomplete},
        {"accepted releases not JSON",
         [](const fs::path& m) { write(m / "LegacyAdapters.json", "[{\"Info.lua\": "); }, DecodingError{}.description()},
        {"a digest that is a number",
         [](const fs::path& m) { write(m / "LegacyAdapters.json", "[{\"Info.lua\": 12}]"); }, DecodingError{}.description()},
        {"Info.lua without the forced start",
         [&](const fs::path& m) { replaceInInfo(m.parent_path(), "LrForceInitPlugin = true", "LrForceInitPlugin = false"); },
         incomplete},
        {"Info.lua without the disable script",
         [&](const fs::path& m) { replaceInInfo(m.parent_path(), "Correction/Shutdown.lua", "Correction/Stop.lua"); },
         incomplete},
    };
    for (const Case& c : cases) {
        // The carried plug-in is copied afresh from the built bundle, so each case shows its own
        // damage only.
        fs::remove_all(carried());
        fs::remove(carried().parent_path() / "Init.lua");
        fs::copy(fs::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" / "Kestrune.lrplugin", carried(),
                 fs::copy_options::recursive);
        c.damage(module());
        auto validated = UnifiedCorrectionModule::validate(installation());
        // Has to be an assertion that ends the test, because the next line reads the error.
        ASSERT_FALSE(validated.ok()) << c.name;
        EXPECT_EQ(validated.error().description(), c.expected) << c.name;
        EXPECT_FALSE(UnifiedCorrectionModule::ready(installation())) << c.name;
    }
}

TEST_F(UnifiedCorrectionModuleTest, ReadyOnlyForAnExactCopyWithoutALegacyModule) {
    EXPECT_FALSE(UnifiedCorrectionModule::ready(installation()));
    installCopy();
    EXPECT_TRUE(UnifiedCorrectionModule::ready(installation()));

    installLegacy();
    EXPECT_FALSE(UnifiedCorrectionModule::ready(installation()));
    // The copy itself still matches; only the legacy module beside it keeps the installation from
    // being ready.
    EXPECT_TRUE(UnifiedCorrectionModule::installedCopyMatches(installation()));
    fs::remove_all(legacy());

    auto info = read(destination() / "Info.lua");
    // A single added space is enough, since the files are compared by content and not by version.
    // The original text is put back afterwards, so the next check fails for its own reason only.
    write(destination() / "Info.lua", info + " ");
    EXPECT_FALSE(UnifiedCorrectionModule::ready(installation()));
    write(destination() / "Info.lua", info);

    write(destination() / "Correction" / "Crop.lua", "-- another crop\n");
    EXPECT_FALSE(UnifiedCorrectionModule::ready(installation()));
    fs::remove_all(destination());

    // Versions that compare equal but are written differently are not the same plug-in.
    setCarriedVersion("1.2");
    installCopy("1.2.0");
    EXPECT_FALSE(UnifiedCorrectionModule::ready(installation()));
    // Only the spelling of the version changes, from 1.2.0 to 1.2, which shows that nothing else
    // stood in the way.
    write(destination() / "KestrunePlugin.json", manifestText("1.2"));
    EXPECT_TRUE(UnifiedCorrectionModule::ready(installation()));

    fs::rename(destination(), modules() / "Real.lrplugin");
    // The same files are reached through the link, yet a linked plug-in folder does not count as
    // installed.
    fs::create_symlink("Real.lrplugin", destination());
    EXPECT_FALSE(UnifiedCorrectionModule::ready(installation()));
}

TEST_F(UnifiedCorrectionModuleTest, RetiresAnAcceptedLegacyModuleThroughAVerifiedArchive) {
    for (const char* release : {"2.3", "2.4"}) {
        SCOPED_TRACE(release);
        // The tool's log of runs goes on across both releases, so the earlier ones are counted
        // here and cut off below.
        const std::size_t runsBefore = sim().archiveTool().runs().size();
        installLegacy(release);
        auto before = CorrectionModuleInstaller::inventory(legacy());
        // Asked before retiring, as an installation does, and must leave the module in place for
        // retireLegacy.
        ASSERT_TRUE(UnifiedCorrectionModule::preflightLegacy(installation()).ok());
        auto retired = UnifiedCorrectionModule::retireLegacy(installation(), never());
        ASSERT_TRUE(retired.ok()) << retired.error().description();
        ASSERT_TRUE(retired.value().has_value());
        const fs::path archive = *retired.value();
        EXPECT_EQ(archive.parent_path(), backups());
        const std::string name = archive.filename().string();
        // The fixed parts take 22 characters and the identifier 36, so 58 in all. The prefix is 18
        // long, which is where the identifier is cut out below.
        ASSERT_EQ(name.size(), std::string("legacy-correction-.zip").size() + 36) << name;
        EXPECT_TRUE(Uuid::parse(name.substr(18, 36)).has_value()) << name;
        EXPECT_FALSE(fs::exists(legacy()));

        // The archive is a zip whose top entry is the legacy folder itself.
        auto runs = sim().archiveTool().runs();
        // Works on a copy of the log, so erasing the older entries does not disturb the tool's own
        // record.
        runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runsBefore));
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0], (std::vector<std::string>{"-c", "-k", "--sequesterRsrc", "--keepParent", legacy().string(),
                                                     archive.string()}));
        // The second run is the verification: index 2 is the archive and index 3 the folder it is
        // extracted to, which must be gone afterwards.
        EXPECT_EQ(runs[1][0], "-x");
        EXPECT_EQ(runs[1][2], archive.string());
        EXPECT_FALSE(fs::exists(runs[1][3])) << "the verification folder stays";
        EXPECT_EQ(read(archive).substr(0, 4), std::string("PK\x03\x04", 4));
        // Named after the release, so the second round does not unpack over the first.
        auto unpacked = fs::path(sim().root()) / (std::string("unpacked-") + release);
        ASSERT_TRUE(ZipArchiveTool().run({"-x", "-k", archive.string(), unpacked.string()}).succeeded());
        EXPECT_EQ(names(unpacked), (std::vector<std::string>{"Quorvale.lrplugin"}));
        // Compared with the inventory taken before the retirement, because the legacy folder
        // itself no longer exists.
        EXPECT_EQ(CorrectionModuleInstaller::inventory(unpacked / "Quorvale.lrplugin"), before);
    }
    EXPECT_EQ(archives().size(), 2u);
}

TEST_F(UnifiedCorrectionModuleTest, RefusesAModifiedUnknownOrLinkedLegacyModuleBeforeInstalling) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"one file changed", [&] { installLegacyChanged(); }},
        {"one file added", [&] {
             installLegacy();
             write(legacy() / "Notes.txt", "mine\n");
         }},
        {"a file of one release in the other", [&] {
             // Each file by itself belongs to an accepted release, but the folder as a whole has
             // to match a single one.
             installLegacy("2.3");
             fs::copy_file(fs::path(kestrune::testing::legacyCorrectionReleases()) / "Quorvale-2.4" / "Quorvale.lrplugin" / "Init.lua",
                           legacy() / "Init.lua", fs::copy_options::overwrite_existing);
         }},
        {"a link", [&] {
             installLegacy();
             fs::rename(legacy(), modules() / "Real");
             // The files behind the link are those of an accepted release, so only the link can be
             // the reason for refusing.
             fs::create_symlink("Real", legacy());
         }},
        {"a link that points nowhere", [&] {
             Files::createDirectory(modules());
             fs::create_symlink("Nowhere", legacy());
         }},
        {"a file", [&] { write(legacy(), "not a folder"); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(fs::path(sim().home().home) / "Library" / "Application Support");
        c.arrange();
        auto preflight = UnifiedCorrectionModule::preflightLegacy(installation());
        ASSERT_FALSE(preflight.ok()) << c.name;
        EXPECT_EQ(preflight.error().description(),
                  "A modified or unknown legacy correction module was found. Automatic replacement was canceled.")
            << c.name;
        // The whole installation stops there: nothing is archived or installed.
        auto installed = PluginInstallation::run(installer(), std::nullopt, never());
        ASSERT_FALSE(installed.ok()) << c.name;
        EXPECT_EQ(installed.error(), preflight.error()) << c.name;
        EXPECT_FALSE(fs::exists(destination())) << c.name;
        // The log is not reset between the cases, so it must stay empty over all of them.
        EXPECT_TRUE(sim().archiveTool().runs().empty()) << c.name;
        // symlink_status looks at the link itself. A plain exists would follow it and report the
        // link that points nowhere as missing.
        EXPECT_TRUE(fs::exists(fs::symlink_status(legacy()))) << c.name;
    }
}

TEST_F(UnifiedCorrectionModuleTest, WithoutALegacyModuleNothingIsWritten) {
    // Lightroom is said to be running, yet the call succeeds: with no legacy module there is
    // nothing that it could block.
    auto retired = UnifiedCorrectionModule::retireLegacy(installation(), [] { return true; });
    ASSERT_TRUE(retired.ok());
    EXPECT_EQ(retired.value(), std::nullopt);
    EXPECT_FALSE(fs::exists(backups()));
    EXPECT_TRUE(sim().archiveTool().runs().empty());
}

TEST_F(UnifiedCorrectionModuleTest, LeavesTheLegacyModuleWhenArchivingFailsOrLightroomStarts) {
    const std::string backupText = "Could not verify the old module backup. Removal was canceled.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool()> running;
        std::string expected;
        std::size_t runs;     // archive tool runs
        std::size_t archives;  // archives left behind
    };
    // The counts show how far each attempt came. 0 runs means stopped before archiving, 1 that the
    // archive was not created, 2 that it was also extracted for verification. A tool that cannot
    // be started still counts as a run. With the answers false and then true, Lightroom is asked
    // about before archiving and once more afterwards, so the removal is stopped with the archive
    // already written.
    const Case cases[] = {
        {"Lightroom runs", [] {}, [] { return true; }, "Close Lightroom before installing.", 0, 0},
        {"the archive cannot be written", [&] { sim().archiveTool().switches.failCreate = true; }, never(), backupText, 1, 0},
        {"the archive cannot be extracted", [&] { sim().archiveTool().switches.failExtract = true; }, never(), backupText,
         2, 1},
        {"the archive does not reproduce the module",
         [&] { sim().archiveTool().switches.damageExtractedCopy = true; }, never(), backupText, 2, 1},
        {"the tool cannot be started",
         [&] { sim().archiveTool().switches.startError = std::make_error_code(std::errc::no_such_file_or_directory); },
         never(), "\u201Cditto\u201D couldn\u2019t be started. No such file or directory.", 1, 0},
        {"Lightroom starts while archiving", [] {}, answers({false, true}), "Close Lightroom before installing.", 2, 1},
        {"the module changes while archiving",
         [&] {
             sim().archiveTool().beforeRun = [&](const std::vector<std::string>& arguments) {
                 // Changes the module only when the extraction begins. The archive still holds the
                 // accepted files, so the change can be noticed only by checking the module again
                 // before it is removed.
                 if (arguments[0] == "-x") write(legacy() / "Scrub.lua", "-- changed meanwhile\n");
             };
         },
         never(), "A modified or unknown legacy correction module was found. Automatic replacement was canceled.", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(sim().home().home) / "Library" / "Application Support");
        // The switches and the hook outlast a case, so both are cleared before the next one; the
        // hook would otherwise go on changing Scrub.lua.
        sim().archiveTool().switches = {};
        sim().archiveTool().beforeRun = nullptr;
        const std::size_t runsBefore = sim().archiveTool().runs().size();
        installLegacy();
        c.arrange();
        auto retired = UnifiedCorrectionModule::retireLegacy(installation(), c.running);
        ASSERT_FALSE(retired.ok());
        EXPECT_EQ(retired.error().description(), c.expected);
        EXPECT_EQ(sim().archiveTool().runs().size() - runsBefore, c.runs);
        // What every case has in common: whatever stopped the retirement, the legacy module is
        // still a folder in its place.
        EXPECT_TRUE(fs::is_directory(legacy()));
        EXPECT_EQ(archives().size(), c.archives);
        // No verification folder is left behind.
        EXPECT_EQ(count(backups(), ".verify-", ""), 0);
    }
}

// The connection checks ask for the same inventories every second: a folder whose tree did not
// change is not read again, and a copy of it (another tree) is read and gives the same digests.
TEST(CorrectionModuleInventoryTest, AnUnchangedFolderIsNotReadAgain) {
    // A negative count means that the system gives no such figure, and the comparison below would
    // then say nothing.
    if (testing::bytesReadSoFar() < 0) GTEST_SKIP() << "this system does not count the bytes a process reads";
    const fs::path bundled = fs::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" / "Kestrune.lrplugin";
    std::int64_t size = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bundled)) {
        if (entry.is_regular_file()) size += static_cast<std::int64_t>(entry.file_size());
    }
    const auto first = CorrectionModuleInstaller::inventory(bundled);
    // Without this check, two failed inventories would compare equal and the test would pass for
    // nothing.
    ASSERT_TRUE(first);
    const auto before = testing::bytesReadSoFar();
    EXPECT_EQ(CorrectionModuleInstaller::inventory(bundled), first);
    // Half the size of the files leaves room for whatever else the process reads, while reading
    // all the files again would exceed it.
    EXPECT_LT(testing::bytesReadSoFar() - before, size / 2) << "the unchanged files were read again";

    kestrune::testing::TemporaryFolder temporary{"kestrune-inventory"};
    // The copy lies at another path, so its equal inventory also shows that the result depends on
    // the files and not on where they are.
    fs::copy(bundled, temporary.path() / "copy", fs::copy_options::recursive);
    EXPECT_EQ(CorrectionModuleInstaller::inventory(temporary.path() / "copy"), first);
}

}  // namespace
}  // namespace kestrune
