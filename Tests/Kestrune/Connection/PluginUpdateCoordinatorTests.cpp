/*
 * Checks when the coordinator updates, repairs or leaves alone the installed plug-in, and when it
 * removes the old legacy module. Tests arrange files and the simulated Lightroom, then call start
 * or reconcile, and read the outcome from the message, the installed version and the backups.
 * After start, the quitting of an application leads to another reconciliation, which is how the
 * tests trigger further rounds. The coordinator is the shared instance, and its change
 * announcements are counted from the fixture's constructor on.
 */
#include "Kestrune/Connection/ConnectionTest.hpp"
#include "Support/BuildPaths.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::ConnectionTest;
using Coordinator = PluginUpdateCoordinator;

class PluginUpdateCoordinatorTest : public ConnectionTest {
protected:
    PluginUpdateCoordinatorTest() {
        subscription = coordinator().objectWillChange().subscribe([this] { ++announcements; });
    }
    Coordinator& coordinator() { return Coordinator::shared(); }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    std::string installedVersion() {
        auto manifest = PluginInstaller::manifest(destination());
        return manifest ? manifest.value().version : "<none>";
    }
    // Some other application quits.
    void otherApplicationQuits() {
        auto app = sim().session().launchApplication(std::string("com.example.editor"), "Editor", false);
        sim().session().terminateApplication(app);
        sim().settle();
    }
    int legacyArchives() { return count(backups(), "legacy-correction-", ".zip"); }

    ObserverHandle subscription;
    int announcements = 0;
};

TEST_F(PluginUpdateCoordinatorTest, WithoutAnInstalledPluginInstallsNothing) {
    lightroom().install();
    coordinator().start();
    EXPECT_EQ(coordinator().message(), "");
    EXPECT_EQ(announcements, 1);
    EXPECT_FALSE(fs::exists(modules()));
}

TEST_F(PluginUpdateCoordinatorTest, UpdatesOnceLightroomHasClosed) {
    lightroom().install();
    setCarriedVersion("1.3");
    installCopy("1.2");
    lightroom().start();
    coordinator().start();
    EXPECT_EQ(coordinator().message(), "The plug-in will update after Lightroom closes.");
    EXPECT_EQ(installedVersion(), "1.2");

    otherApplicationQuits();  // every termination reconciles; Lightroom still runs
    // One announcement from start and one from the quit. Waiting for Lightroom announces once per
    // reconciliation, unlike a failed retirement, which announces twice.
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(installedVersion(), "1.2");

    lightroom().quit();
    sim().settle();
    EXPECT_EQ(coordinator().message(), "Plug-in updated. The previous version was backed up.");
    EXPECT_EQ(installedVersion(), "1.3");
    EXPECT_EQ(pluginBackups(), 1);
}

TEST_F(PluginUpdateCoordinatorTest, EndsEachCaseWithItsMessage) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
        std::string versionAfter;
    };
    // No case here may change the installed files. Each one sets up a single obstacle, and the
    // expected version is the one that was there before; 1.0.0 is what a plain copy of the built
    // plug-in carries.
    const Case cases[] = {
        {"a newer plug-in",
         [&] {
             lightroom().install();
             setCarriedVersion("1.3");
             installCopy("1.4");
         },
         "A newer plug-in is installed. Downgrade canceled.", "1.4"},
        {"an older plug-in without Lightroom",
         [&] {
             setCarriedVersion("1.3");
             installCopy("1.2");
         },
         "Install the plug-in under General \u2192 Lightroom plug-in.", "1.2"},
        {"an installed plug-in without a manifest",
         [&] {
             lightroom().install();
             installCopy();
             fs::remove(destination() / "KestrunePlugin.json");
         },
         "Install the plug-in under General \u2192 Lightroom plug-in.", "<none>"},
        {"a damaged plug-in in the resources",
         [&] {
             lightroom().install();
             installCopy();
             fs::remove(carried() / "Settings.lua");
         },
         "The bundled plug-in is missing or damaged.", "1.0.0"},
        {"the same version with a modified legacy module",
         [&] {
             lightroom().install();
             installCopy();
             // The missing folder would call for a repair, so the changed legacy module is what
             // holds it back.
             fs::remove_all(destination() / "Correction");
             installLegacy();
             write(legacy() / "Init.lua", "-- mine\n");
         },
         "A modified or unknown legacy correction module was found. Automatic replacement was canceled.", "1.0.0"},
        {"the same version without Lightroom",
         [&] {
             installCopy();
             // A repair is due, but Lightroom is not installed, so the user is sent to the
             // settings.
             fs::remove_all(destination() / "Correction");
         },
         "Install the plug-in under General \u2192 Lightroom plug-in.", "1.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so Lightroom, the installed files and the carried plug-in
        // are put back first. Otherwise the Settings.lua removed by one case would spoil those
        // after it.
        lightroom().uninstall();
        fs::remove_all(fs::path(sim().home().home) / "Library" / "Application Support");
        fs::remove_all(carried());
        fs::copy(fs::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" / "Kestrune.lrplugin", carried(),
                 fs::copy_options::recursive);
        c.arrange();
        // Taken after arrange, so it records the state that both reconciliations must leave as it
        // is.
        auto before = names(modules());
        coordinator().reconcile();
        coordinator().reconcile();  // every reconciliation says it again
        EXPECT_EQ(coordinator().message(), c.message);
        EXPECT_EQ(installedVersion(), c.versionAfter);
        EXPECT_EQ(names(modules()), before);
        EXPECT_EQ(pluginBackups(), 0);
    }
}

TEST_F(PluginUpdateCoordinatorTest, RepairsTheSameVersionWithoutItsCorrectionModule) {
    lightroom().install();
    installCopy();
    fs::remove_all(destination() / "Correction");
    coordinator().start();
    EXPECT_EQ(coordinator().message(), "");
    // The repair replaces the whole plug-in and backs up the damaged copy, although the version is
    // the same.
    EXPECT_EQ(pluginBackups(), 1);
    EXPECT_TRUE(UnifiedCorrectionModule::ready(installation()));
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), ConnectionSnapshot::Issue::lightroomClosed);

    // Repaired once: the next reconciliations find it ready and do nothing.
    otherApplicationQuits();
    EXPECT_EQ(pluginBackups(), 1);
}

TEST_F(PluginUpdateCoordinatorTest, ARetirementThatFailsIsNotRetriedUntilSomethingChanges) {
    // The installed plug-in is already the carried one; only the legacy module is left, and its
    // archive cannot be verified.
    lightroom().install();
    installCopy();
    installLegacy("2.4");
    // The archive is written properly but its extracted copy is spoiled, so the verification fails
    // and the archive file stays behind.
    sim().archiveTool().switches.damageExtractedCopy = true;
    coordinator().start();
    const std::string backupFailed = "Could not verify the old module backup. Removal was canceled.";
    EXPECT_EQ(coordinator().message(), backupFailed);
    EXPECT_EQ(pluginBackups(), 0) << "the matching plug-in is not installed again";
    EXPECT_EQ(legacyArchives(), 1);

    for (int i = 0; i < 3; ++i) otherApplicationQuits();
    EXPECT_EQ(coordinator().message(), backupFailed);
    // Start and three quits make four reconciliations with two announcements each, so 8.
    EXPECT_EQ(announcements, 8) << "each reconciliation clears the message, then sets it again";
    // The two runs are creating the archive and extracting it again, both from the first attempt.
    EXPECT_EQ(sim().archiveTool().runs().size(), 2u) << "the failed attempt is not repeated";
    EXPECT_EQ(legacyArchives(), 1);
    EXPECT_EQ(pluginBackups(), 0);

    // Another accepted release in its place: a new attempt, which works now.
    sim().archiveTool().switches = {};
    fs::remove_all(legacy());
    installLegacy("2.3");
    otherApplicationQuits();
    EXPECT_EQ(coordinator().message(), "");
    EXPECT_FALSE(fs::exists(legacy()));
    // The unverified archive of the first attempt is kept beside the new one.
    EXPECT_EQ(legacyArchives(), 2);
    EXPECT_EQ(pluginBackups(), 0);
    EXPECT_TRUE(UnifiedCorrectionModule::ready(installation()));
}

TEST_F(PluginUpdateCoordinatorTest, AnInstallationWhoseRetirementFailedIsNotRepeated) {
    // The correction module differs and a legacy module is left: the plug-in is installed once;
    // its retirement fails and is not tried again, nor is the plug-in installed again.
    lightroom().install();
    installCopy();
    write(destination() / "Correction" / "Crop.lua", "-- old crop\n");
    installLegacy();
    sim().archiveTool().switches.failCreate = true;
    coordinator().start();
    EXPECT_EQ(coordinator().message(), "Could not verify the old module backup. Removal was canceled.");
    EXPECT_EQ(pluginBackups(), 1);
    otherApplicationQuits();
    otherApplicationQuits();
    EXPECT_EQ(pluginBackups(), 1);
    // Only one run: the archive could not be created, so there was nothing to extract.
    EXPECT_EQ(sim().archiveTool().runs().size(), 1u);
}

TEST_F(PluginUpdateCoordinatorTest, ARetirementBlockedByLightroomIsTriedAgainWhenItCloses) {
    lightroom().install();
    installCopy();
    installLegacy();
    lightroom().start();
    coordinator().start();
    EXPECT_EQ(coordinator().message(), "The plug-in will update after Lightroom closes.");
    lightroom().quit();
    sim().settle();
    EXPECT_EQ(coordinator().message(), "");
    EXPECT_FALSE(fs::exists(legacy()));
    EXPECT_EQ(legacyArchives(), 1);
    EXPECT_EQ(pluginBackups(), 0);
}

TEST_F(PluginUpdateCoordinatorTest, ARetirementThatFailedOnlyBecauseLightroomStartedIsTriedAgainOnceItQuits) {
    // Lightroom starts while the legacy module is being archived: the retirement stops because
    // Lightroom runs, which is not remembered as a failure of the retirement itself.
    lightroom().install();
    installCopy();
    installLegacy();
    bool started = false;
    sim().archiveTool().beforeRun = [&](const std::vector<std::string>&) {
        // exchange returns the old value, so Lightroom starts at the first run of the tool only.
        // The retry after the quit runs the tool again and would otherwise be stopped in the same
        // way.
        if (!std::exchange(started, true)) lightroom().start();
    };
    coordinator().start();
    EXPECT_EQ(coordinator().message(), "Close Lightroom before installing.");
    EXPECT_TRUE(fs::exists(legacy()));

    lightroom().quit();
    sim().settle();
    EXPECT_EQ(coordinator().message(), "");
    EXPECT_FALSE(fs::exists(legacy()));
    EXPECT_EQ(pluginBackups(), 0);
    EXPECT_TRUE(UnifiedCorrectionModule::ready(installation()));
}

TEST_F(PluginUpdateCoordinatorTest, StartsOnceAndLetsGoWithTheCoordinator) {
    lightroom().install();
    const auto observers = platform().workspaceNotifications.observerCount();
    coordinator().start();
    coordinator().start();
    EXPECT_TRUE(coordinator().isStarted());
    // The second start neither adds an observer nor reconciles again, so the announcement count
    // stays at 1 too.
    EXPECT_EQ(platform().workspaceNotifications.observerCount(), observers + 1);
    EXPECT_EQ(announcements, 1);
}

}  // namespace
}  // namespace kestrune
