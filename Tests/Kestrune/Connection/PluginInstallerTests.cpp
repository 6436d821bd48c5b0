/*
 * Exercises the plug-in installer on a simulated platform, from comparing versions and reading
 * manifests to replacing an installed plug-in and undoing a failed replacement. An installation
 * takes Lightroom's version, if known, and a predicate telling whether Lightroom runs; it yields
 * the backup path of the plug-in it replaced, or a failure. After a refusal the tests look at the
 * Modules and backups folders as well as the error, because a failed attempt must leave no traces
 * there. Two tests swap entries in the shared table PluginFiles::operations() to make a copy or a
 * move fail at a chosen point.
 */
#include "Kestrune/Connection/ConnectionTest.hpp"
#include "Support/BuildPaths.hpp"

#include "Platform/Uuid.hpp"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::ConnectionTest;
using testing::failureOf;
using InstallerFailure = PluginInstaller::Failure;

class PluginInstallerTest : public ConnectionTest {};

// Each pair is compared both ways round, so the result must be exactly -1, 0 or 1 and change sign
// when the arguments are swapped.
TEST(PluginInstallerVersions, ComparesNumericallyAndChecksThePattern) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // In 13.10 against 13.9 the second parts compare as 10 > 9, where plain text order would say
    // the opposite. When one version runs out of parts first, it is the older one: 1.2 comes
    // before 1.2.0.
    for (const Case& c : {Case{"13.10", "13.9", 1}, Case{"14.0", "13.3", 1}, Case{"13.3", "13.3.1", -1},
                          Case{"13.3", "13.3", 0}, Case{"2.10", "2.9", 1}, Case{"1.2", "1.2.0", -1},
                          Case{"1.4.1", "1.4.0", 1}, Case{"13.2", "13.3", -1}, Case{"a", "b", -1}}) {
        EXPECT_EQ(PluginInstaller::compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(PluginInstaller::compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
    // Two to four numeric parts are accepted, so 13 has too few and 1.2.3.4.5 too many. Spaces are
    // not trimmed, and a prefix such as "v" is refused.
    for (const char* good : {"1.2", "13.3.1", "1.2.3.4", "0.0"}) EXPECT_TRUE(PluginInstaller::isVersionText(good)) << good;
    for (const char* bad : {"13", "1.2.3.4.5", "v1.2", "1.2 ", " 1.2", "1..2", "1.2.", "", "1.a"}) {
        EXPECT_FALSE(PluginInstaller::isVersionText(bad)) << bad;
    }
}

TEST_F(PluginInstallerTest, ReadsTheManifestAndMapsEachFault) {
    auto manifest = PluginInstaller::manifest(carried());
    ASSERT_TRUE(manifest.ok()) << manifest.error().description();
    // The version comes from the built bundle, so a new plug-in version has to be entered here
    // too.
    EXPECT_EQ(manifest.value(), (PluginInstaller::Manifest{1, "com.kestrune.lightroom", "1.0.0", "13.3"}));
    auto roundTrip = fs::path(sim().root()) / "encoded";
    write(roundTrip / "KestrunePlugin.json", manifest.value().encoded());
    EXPECT_EQ(PluginInstaller::manifest(roundTrip).value(), manifest.value());

    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // a failure's description
    };
    const std::string decoding = DecodingError{}.description();
    const std::string invalid = description(InstallerFailure::invalidBundle);
    // Two kinds of fault are kept apart. Text that cannot be turned into the four fields, because
    // of its syntax, a missing key or a wrong type, is a decoding error. Fields that can be read
    // but hold a value that is not accepted, such as schema 2 or version "13", make the bundle
    // invalid. The identifier is compared with regard to case.
    const Case cases[] = {
        {"not JSON", "{\"schema\": 1,", decoding},
        {"not an object", "[1, 2]", decoding},
        {"key missing", "{\"schema\": 1, \"identifier\": \"com.kestrune.lightroom\", \"version\": \"1.0\"}", decoding},
        {"schema text", "{\"schema\": \"1\", \"identifier\": \"com.kestrune.lightroom\", \"version\": \"1.0\", "
                        "\"minimumLightroom\": \"13.3\"}",
         decoding},
        {"schema 2", manifestText("1.0.0", 2), invalid},
        {"other identifier", "{\"schema\": 1, \"identifier\": \"com.kestrune.Lightroom\", \"version\": \"1.0\", "
                             "\"minimumLightroom\": \"13.3\"}",
         invalid},
        {"version 13", manifestText("13"), invalid},
        {"version with a space", manifestText("1.2 "), invalid},
        {"minimum not a version", "{\"schema\": 1, \"identifier\": \"com.kestrune.lightroom\", \"version\": \"1.0\", "
                                  "\"minimumLightroom\": \"13\"}",
         invalid},
    };
    for (const Case& c : cases) {
        auto folder = fs::path(sim().root()) / "manifests" / c.name;
        write(folder / "KestrunePlugin.json", c.text);
        auto read = PluginInstaller::manifest(folder);
        ASSERT_FALSE(read.ok()) << c.name;
        // Descriptions are compared because the two kinds of failure are different types behind
        // the same error.
        EXPECT_EQ(read.error().description(), c.expected) << c.name;
    }

    // A manifest that is missing, a link, or far too large is a read error.
    auto folder = fs::path(sim().root()) / "manifests" / "read errors";
    Files::createDirectory(folder);
    EXPECT_EQ(PluginInstaller::manifest(folder).error().as<FileSystemError>()->code, std::errc::no_such_file_or_directory);
    // The link leads to a valid manifest, so the refusal can only be due to the link itself.
    fs::create_symlink(carried() / "KestrunePlugin.json", folder / "KestrunePlugin.json");
    EXPECT_EQ(PluginInstaller::manifest(folder).error().as<FileSystemError>()->code, std::errc::too_many_symbolic_link_levels);
    fs::remove(folder / "KestrunePlugin.json");
    // JSON allows white space after the value, so the 100 KiB of spaces leave the manifest well
    // formed and its size is the only possible fault.
    write(folder / "KestrunePlugin.json", manifestText("1.0.0") + std::string(100 * 1024, ' '));
    EXPECT_EQ(PluginInstaller::manifest(folder).error().as<FileSystemError>()->code, std::errc::file_too_large);
}

TEST_F(PluginInstallerTest, RefusesADamagedPluginInTheResources) {
    // The undamaged copy has to pass first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(installer().validateSource().ok());
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        std::string expected;
    };
    const std::string invalid = description(InstallerFailure::invalidBundle);
    // Some rows name a required file, others show that the whole tree is searched: a link is
    // refused in a subfolder, under a hidden name, and even when its target does not exist.
    const Case cases[] = {
        {"missing file", [](const fs::path& p) { fs::remove(p / "GotoPhoto.lua"); }, invalid},
        {"empty file", [](const fs::path& p) { write(p / "Settings.lua", ""); }, invalid},
        {"required file as a link",
         [](const fs::path& p) {
             // The content is still reachable under the required name, so a check that follows
             // links would let this pass.
             fs::rename(p / "Upright.lua", p / "Upright-real.lua");
             fs::create_symlink("Upright-real.lua", p / "Upright.lua");
         },
         invalid},
        {"required file as a folder",
         [](const fs::path& p) {
             // The name exists but is not a regular file, which a mere test for existence would
             // miss.
             fs::remove(p / "Metadata.lua");
             fs::create_directory(p / "Metadata.lua");
         },
         invalid},
        {"link deep below", [](const fs::path& p) { fs::create_symlink("/etc", p / "Correction" / "elsewhere"); }, invalid},
        {"dangling hidden link", [](const fs::path& p) { fs::create_symlink("nowhere", p / ".hidden"); }, invalid},
        {"newer schema", [](const fs::path& p) { write(p / "KestrunePlugin.json", manifestText("1.0.0", 2)); }, invalid},
        {"manifest not JSON",
         [](const fs::path& p) { write(p / "KestrunePlugin.json", "schema = 1"); }, DecodingError{}.description()},
        {"no toolkit line",
         [](const fs::path& p) {
             auto text = read(p / "Info.lua");
             // 22 is the length of the identifier, and the replacement differs in its last letter
             // only. If Info.lua no longer held the identifier, find would return npos and replace
             // would throw, so the row cannot pass without doing its damage.
             text.replace(text.find("com.kestrune.lightroom"), 22, "com.kestrune.lightroon");
             write(p / "Info.lua", text);
         },
         invalid},
        {"folder is a link",
         [](const fs::path& p) {
             // Here the plug-in folder itself is the link, although everything behind it is
             // intact.
             fs::rename(p, p.parent_path() / "Real.lrplugin");
             fs::create_symlink("Real.lrplugin", p);
         },
         invalid},
        {"folder missing", [](const fs::path& p) { fs::remove_all(p); }, invalid},
    };
    for (const Case& c : cases) {
        // remove_all deletes a link and not its target, so the folder that one row renames to
        // Real.lrplugin needs a removal of its own. Both must be gone before the fresh copy, since
        // fs::copy without an overwrite option fails on files that already exist.
        fs::remove_all(carried());
        fs::remove_all(carried().parent_path() / "Real.lrplugin");
        fs::copy(fs::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" / "Kestrune.lrplugin", carried(),
                 fs::copy_options::recursive);
        c.damage(carried());
        auto validated = installer().validateSource();
        ASSERT_FALSE(validated.ok()) << c.name;
        EXPECT_EQ(validated.error().description(), c.expected) << c.name;
        // The installation refuses it the same way and writes nothing.
        auto installed = installer().install(std::nullopt, never());
        ASSERT_FALSE(installed.ok()) << c.name;
        EXPECT_EQ(installed.error(), validated.error()) << c.name;
        EXPECT_FALSE(fs::exists(modules())) << c.name;
    }
}

// File access checked as an ordinary user on this thread, also when the tests run as root.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() {
        // Root passes permission checks on files, so the mode bits set by a test would have no
        // effect. On Linux, changing the file system user ID from 0 to another value drops those
        // privileges for this thread alone, and setfsuid returns the earlier ID.
        if (::geteuid() == 0) previous_ = ::setfsuid(65534);
    }
    ~AsOrdinaryUser() {
        if (previous_) ::setfsuid(static_cast<uid_t>(*previous_));
    }

private:
    // Empty when the process does not run as root; the destructor then has nothing to restore.
    std::optional<int> previous_;
};

TEST_F(PluginInstallerTest, RefusesAPluginFolderThatCannotBeWalked) {
    // Every file can be reached by its name, but the folder cannot be listed: what it holds
    // besides the required files is unknown, so it is refused rather than passed.
    ASSERT_EQ(::chmod(sim().root().c_str(), 0711), 0);
    // 0311 gives the owner write and search permission but no read permission, and others search
    // only. Files can therefore be opened by name while listing the folder fails, both for its
    // owner and for the substitute user.
    ASSERT_EQ(::chmod(carried().c_str(), 0311), 0);
    // Starts as a different failure from the expected one, so a validation that never ran could
    // not be taken for a pass.
    Outcome<PluginInstaller::Manifest> validated = InstallerFailure::downgrade;
    bool listable = true;
    {
        AsOrdinaryUser user;
        std::error_code error;
        // Probes the same folder as the same user, to prove that the permissions really take
        // effect here.
        fs::directory_iterator probe(carried(), error);
        listable = !error;
        validated = installer().validateSource();
    }
    ::chmod(carried().c_str(), 0755);
    // The assertions wait until the user and the folder's mode are restored, because a failing
    // ASSERT leaves the test at once and would otherwise leave a folder behind that cannot be
    // listed.
    ASSERT_FALSE(listable) << "the folder could still be listed";
    ASSERT_FALSE(validated.ok());
    EXPECT_EQ(validated.error(), InstallError(InstallerFailure::invalidBundle));
}

TEST_F(PluginInstallerTest, InstallsFreshlyAndRecordsTheTime) {
    installPrevious();
    auto installed = installer().install(std::string("14.1"), never());
    ASSERT_TRUE(installed.ok()) << installed.error().description();
    // The value is the backup of a plug-in replaced at the destination. There was none, and the
    // retired earlier plug-in is not reported here.
    EXPECT_EQ(installed.value(), std::nullopt);
    EXPECT_EQ(read(destination() / "Info.lua"), read(carried() / "Info.lua"));
    EXPECT_EQ(names(modules()), (std::vector<std::string>{"Kestrune.lrplugin"}));
    // The earlier plug-in went to the backups folder; nothing else did.
    ASSERT_EQ(names(backups()).size(), 1u);
    const std::string retired = names(backups()).front();
    EXPECT_TRUE(retired.starts_with("previous-") && retired.ends_with(".lrplugin")) << retired;
    // "previous-" has 9 characters and a UUID in text form 36, so substr(9, 36) cuts out exactly
    // the UUID.
    EXPECT_TRUE(Uuid::parse(retired.substr(9, 36)).has_value());
    EXPECT_EQ(retired.substr(9, 36), Uuid::parse(retired.substr(9, 36))->string());  // upper-case form
    EXPECT_EQ(read(installer().installationRecord()), "1800000000.0");
    // The record holds seconds as decimal text, and reading it gives back the simulated clock's
    // time.
    EXPECT_EQ(installer().installedAt(), 1'800'000'000.0);
    EXPECT_FALSE(installer().previousPluginPresent());
}

TEST_F(PluginInstallerTest, InstallingWithoutAnEarlierPluginCreatesNoBackupsFolder) {
    sim().clock().advanceBy(0.25);
    ASSERT_TRUE(installer().install(std::nullopt, never()).ok());
    EXPECT_FALSE(fs::exists(backups()));
    // The fraction is kept, while a whole number of seconds is written with ".0". A quarter has an
    // exact binary form, so the expected text does not depend on rounding.
    EXPECT_EQ(read(installer().installationRecord()), "1800000000.25");
}

TEST_F(PluginInstallerTest, LeavesAnEarlierPluginThatIsNotTheMakersOrIsALink) {
    // The folder name matches and only the identifier differs, so it is the identifier that
    // decides whose plug-in this is.
    installPrevious("com.someone.else");
    ASSERT_TRUE(installer().install(std::nullopt, never()).ok());
    EXPECT_TRUE(fs::exists(previous() / "Info.lua"));

    fs::remove_all(previous());
    installPrevious();
    // The linked folder holds the maker's own identifier, so the link is the only reason to leave
    // it alone.
    fs::rename(previous(), modules() / "Real");
    fs::create_symlink("Real", previous());
    EXPECT_FALSE(installer().previousPluginPresent());
    EXPECT_FALSE(installer().retirePrevious());
    // is_symlink looks at the link itself and would fail if the link had been moved or replaced by
    // a folder.
    EXPECT_TRUE(fs::is_symlink(previous()));
}

TEST_F(PluginInstallerTest, RefusesWhileLightroomRunsBeforeReadingAnything) {
    // With the source gone, any attempt to read it would end in a different error. The message
    // about closing Lightroom therefore shows that the predicate is asked first.
    fs::remove_all(carried());
    auto installed = installer().install(std::nullopt, [] { return true; });
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().description(), "Close Lightroom before installing.");
}

TEST_F(PluginInstallerTest, ChecksLightroomsVersionAgainstTheMinimum) {
    struct Case {
        std::optional<std::string> version;
        bool accepted;
    };
    // Text after the number is ignored: "13.2 beta" is refused as 13.2, and "13.3.1 [202405]" is
    // accepted as 13.3.1. A version that is blank or not known does not prevent the installation.
    for (const Case& c : {Case{"13.2 beta", false}, Case{"12.4", false}, Case{"13.3", true}, Case{"14.0.1", true},
                          Case{"13.3.1 [202405]", true}, Case{"", true}, Case{"   ", true}, Case{std::nullopt, true}}) {
        // Each row starts without an installed plug-in, so the outcome depends on Lightroom's
        // version alone.
        fs::remove_all(destination());
        auto installed = installer().install(c.version, never());
        EXPECT_EQ(installed.ok(), c.accepted) << c.version.value_or("none");
        if (!c.accepted) {
            EXPECT_EQ(installed.error().description(), "This version of Kestrune requires Lightroom Classic 13.3 or later.");
        }
    }
}

TEST_F(PluginInstallerTest, NeverReplacesAForeignOrNewerPlugin) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        InstallerFailure expected;
    };
    const Case cases[] = {
        {"link", [&] {
             // The target's Info.lua is a genuine one, so only the link makes the destination
             // foreign.
             write(modules() / "Elsewhere" / "Info.lua", read(carried() / "Info.lua"));
             fs::create_symlink("Elsewhere", destination());
         },
         InstallerFailure::foreignDestination},
        {"no Info.lua", [&] { write(destination() / "Other.lua", "return {}\n"); }, InstallerFailure::foreignDestination},
        {"other toolkit",
         [&] { write(destination() / "Info.lua", "LrToolkitIdentifier = \"com.other.plugin\"\n"); },
         InstallerFailure::foreignDestination},
        {"newer", [&] { installCopy("2.10"); }, InstallerFailure::downgrade},
    };
    // Chosen against the installed 2.10: as numbers 10 > 9, so installing 2.9 would be a
    // downgrade. In text order "2.10" comes before "2.9" and would look like an update.
    setCarriedVersion("2.9");
    for (const Case& c : cases) {
        fs::remove_all(modules());
        c.arrange();
        auto before = names(modules());
        auto installed = installer().install(std::nullopt, never());
        ASSERT_FALSE(installed.ok()) << c.name;
        EXPECT_EQ(installed.error(), InstallError(c.expected)) << c.name;
        // The listing includes hidden names, so a leftover staging folder would show up as well as
        // a missing plug-in.
        EXPECT_EQ(names(modules()), before) << c.name;
        EXPECT_FALSE(fs::exists(backups())) << c.name;
    }
}

TEST_F(PluginInstallerTest, ReplacesTheSameVersionAndOneWithoutAManifestKeepingBackups) {
    installCopy();
    // Both copies have the same version; the marker tells the old folder from the new one, first
    // in the backup and then by its absence at the destination.
    write(destination() / "Marker.txt", "the first copy");
    auto first = installer().install(std::nullopt, never());
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first.value().has_value());
    EXPECT_EQ(first.value()->parent_path(), backups());
    EXPECT_EQ(read(*first.value() / "Marker.txt"), "the first copy");
    EXPECT_FALSE(fs::exists(destination() / "Marker.txt"));

    // The version is now unknown, but Info.lua still identifies the plug-in as the maker's, so it
    // is replaced and not refused as foreign.
    fs::remove(destination() / "KestrunePlugin.json");
    auto second = installer().install(std::nullopt, never());
    ASSERT_TRUE(second.ok());
    // Each replacement gets a UUID name of its own, so the second backup does not displace the
    // first.
    EXPECT_EQ(pluginBackups(), 2);
    EXPECT_TRUE(fs::exists(destination() / "KestrunePlugin.json"));
}

TEST_F(PluginInstallerTest, LightroomStartingDuringTheCopyLeavesTheInstalledPluginAlone) {
    installCopy("0.9");
    // The first question is answered with "not running" and later ones with "running", so the
    // installer has to ask again after its initial check and before it touches the installed
    // plug-in.
    auto installed = installer().install(std::nullopt, answers({false, true}));
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), InstallError(InstallerFailure::lightroomRunning));
    EXPECT_EQ(names(modules()), (std::vector<std::string>{"Kestrune.lrplugin"}));
    EXPECT_EQ(PluginInstaller::manifest(destination()).value().version, "0.9");
    EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(PluginInstallerTest, ACopyThatFailsHalfWayLeavesNoStagingFolder) {
    installCopy("0.9");
    auto real = PluginFiles::operations().copyFolder;
    // Creates the target folder and one file before reporting a full disk, so there is a partial
    // copy to clear away. Failing without writing anything would not test the cleanup.
    PluginFiles::operations().copyFolder = [real](const fs::path& from, const fs::path& to) {
        Files::createDirectory(to);
        fs::copy_file(from / "Info.lua", to / "Info.lua");
        return std::error_code(ENOSPC, std::generic_category());
    };
    auto installed = installer().install(std::nullopt, never());
    ASSERT_FALSE(installed.ok());
    ASSERT_TRUE(installed.error().as<FileSystemError>());
    EXPECT_EQ(installed.error().as<FileSystemError>()->code, std::errc::no_space_on_device);
    // The message joins the folder's name and the system's reason, with curly quotes and
    // apostrophe.
    EXPECT_EQ(installed.error().description(), "\u201CKestrune.lrplugin\u201D couldn\u2019t be copied. No space left on device.");
    EXPECT_EQ(names(modules()), (std::vector<std::string>{"Kestrune.lrplugin"}));
    EXPECT_EQ(PluginInstaller::manifest(destination()).value().version, "0.9");
}

TEST_F(PluginInstallerTest, AFailedFinalMovePutsThePreviousPluginBack) {
    for (bool restoreFails : {false, true}) {
        // Backups are cleared along with the Modules folder, so the counts below belong to this
        // pass alone.
        fs::remove_all(modules());
        fs::remove_all(backups());
        installCopy("0.9");
        // The replacement holds its own copy of the real function; calling through the table
        // instead would make it call itself without end.
        auto real = PluginFiles::operations().move;
        PluginFiles::operations().move = [&, real](const fs::path& from, const fs::path& to) {
            // Recognises the staging folder by its prefix, so moving the installed plug-in to the
            // backups still works and only the step that puts the new one in place fails.
            if (from.filename().string().starts_with(".Kestrune-install-")) return std::error_code(EIO, std::generic_category());
            // With the staging move already refused above, the one move left that leads to the
            // destination is the restoring one. In the second pass it fails with a different code,
            // so the reported error tells which move it came from.
            if (restoreFails && to == destination()) return std::error_code(EROFS, std::generic_category());
            return real(from, to);
        };
        auto installed = installer().install(std::nullopt, never());
        // Put back before the assertions, which may leave the test early, and before the next pass
        // reads the table again.
        PluginFiles::operations().move = real;
        ASSERT_FALSE(installed.ok());
        ASSERT_TRUE(installed.error().as<FileSystemError>());
        if (!restoreFails) {
            // The staging folder's error is reported, and the previous plug-in is installed again.
            EXPECT_EQ(installed.error().as<FileSystemError>()->code, std::errc::io_error);
            EXPECT_EQ(names(modules()), (std::vector<std::string>{"Kestrune.lrplugin"}));
            EXPECT_EQ(PluginInstaller::manifest(destination()).value().version, "0.9");
            EXPECT_EQ(pluginBackups(), 0);
        } else {
            // Only when putting it back fails too is the destination left empty, the previous
            // plug-in kept among the backups, and the restoring move's error reported.
            EXPECT_EQ(installed.error().as<FileSystemError>()->code, std::errc::read_only_file_system);
            EXPECT_TRUE(names(modules()).empty());
            EXPECT_EQ(pluginBackups(), 1);
        }
        // A failed installation leaves no time of installation behind, whether or not the old
        // plug-in was restored.
        EXPECT_FALSE(installer().installedAt().has_value());
    }
}

TEST_F(PluginInstallerTest, ReadsTheInstallationRecord) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // White space around the number is allowed and a fraction is optional, but the whole text must
    // be one number: "1.0 2.0" gives nothing rather than 1.0.
    for (const Case& c : {Case{"  1800000000.5 \n", 1'800'000'000.5}, Case{"12", 12.0}, Case{"", std::nullopt},
                          Case{"soon", std::nullopt}, Case{"1.0 2.0", std::nullopt}}) {
        write(installer().installationRecord(), c.text);
        EXPECT_EQ(installer().installedAt(), c.expected) << c.text;
    }
    // A record that does not exist reads the same as one that cannot be understood: no time, and
    // no error.
    fs::remove(installer().installationRecord());
    EXPECT_EQ(installer().installedAt(), std::nullopt);
}

}  // namespace
}  // namespace kestrune
