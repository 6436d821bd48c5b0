/*
 * Follows the connection from an empty or damaged installation to an answering plug-in, against
 * simulated applications and files on disk. The first test installs through PluginInstallation and
 * enables the plug-in through LightroomPluginEnabler. The other two leave the files to the shared
 * PluginUpdateCoordinator, which holds its work back while Lightroom runs. The diagnosis is
 * captured anew at each check, so an expected issue describes that moment only. After a quit or a
 * start, settle() has to run before the outcome is read.
 */
#include "Kestrune/Connection/ConnectionTest.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/LightroomPluginEnabler.hpp"
#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Issue = ConnectionSnapshot::Issue;
using Result = PluginManagerDriver::Result;

// The road of the connection on a temporary home and the simulated Lightroom and plug-in.
class ConnectionEndToEndTest : public testing::ConnectionTest {
protected:
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    Issue issue() { return ConnectionDiagnostics::capture().issue(); }
    // The result arrives through a callback, so settle() has to run before it is read. The
    // optional stays empty if no answer came, and the comparison with Result::enabled() then fails
    // as well.
    std::optional<Result> enable() {
        std::optional<Result> result;
        LightroomPluginEnabler::run([&](Result r) { result = r; });
        sim().settle();
        return result;
    }
};

TEST_F(ConnectionEndToEndTest, InstallsRetiresTheLegacyModuleAndConnects) {
    lightroom().install("14.1");
    installPrevious();
    installLegacy("2.3");
    sim().session().setTrusted(true);
    plugin();
    EXPECT_EQ(issue(), Issue::pluginMissing);

    auto snapshot = ConnectionDiagnostics::capture();
    // The version comes from the snapshot taken just before, while Lightroom is closed.
    auto installed = PluginInstallation::run(installer(), snapshot.lightroomVersion, &PluginInstaller::lightroomIsRunning);
    ASSERT_TRUE(installed.ok()) << installed.error().description();
    // The backup field is empty although a previous- entry lies in the backups folder afterwards,
    // so that field does not account for what installPrevious() laid down.
    EXPECT_EQ(installed.value().backup, std::nullopt);
    ASSERT_TRUE(installed.value().legacyArchive.has_value());
    EXPECT_TRUE(fs::exists(*installed.value().legacyArchive));
    EXPECT_EQ(names(modules()), (std::vector<std::string>{"Kestrune.lrplugin"}));
    EXPECT_EQ(count(backups(), "previous-", ".lrplugin"), 1);
    EXPECT_TRUE(installer().installedAt().has_value());
    EXPECT_EQ(issue(), Issue::lightroomClosed);

    lightroom().start();
    // A running Lightroom is not enough: the plug-in has not been enabled yet, and only enable()
    // moves the issue on to ready.
    EXPECT_EQ(issue(), Issue::waitingForPlugin);
    EXPECT_EQ(enable(), Result::enabled());
    EXPECT_EQ(issue(), Issue::ready);
    sim().advance(10);
    EXPECT_EQ(issue(), Issue::ready) << "the plug-in keeps answering";
}

TEST_F(ConnectionEndToEndTest, UpdatesAfterLightroomClosesAndConnectsAgain) {
    // The plug-in 0.9.0 works in Lightroom; the application now carries 1.0.0.
    lightroom().install("14.1");
    installCopy("0.9.0");
    lightroom().setPluginEnabled(true);
    sim().session().setTrusted(true);
    plugin();
    lightroom().start();
    sim().settle();
    // The old plug-in is loaded, yet the issue is pluginOutdated, so a version mismatch counts
    // even when the plug-in runs.
    EXPECT_TRUE(plugin().isLoaded());
    EXPECT_EQ(issue(), Issue::pluginOutdated);

    auto& coordinator = PluginUpdateCoordinator::shared();
    coordinator.start();
    EXPECT_EQ(coordinator.message(), "The plug-in will update after Lightroom closes.");
    // The manifest on disk proves that start() only announced the update and left the files alone.
    EXPECT_EQ(PluginInstaller::manifest(destination()).value().version, "0.9.0");

    lightroom().quit();
    sim().settle();
    EXPECT_EQ(coordinator.message(), "Plug-in updated. The previous version was backed up.");
    EXPECT_EQ(PluginInstaller::manifest(destination()).value().version, "1.0.0");
    EXPECT_EQ(pluginBackups(), 1);
    EXPECT_EQ(issue(), Issue::lightroomClosed);

    // Lightroom loads the enabled plug-in at its next start.
    const std::string before = plugin().generation();
    lightroom().start();
    sim().settle();
    // A new generation shows that the plug-in was loaded again, so ready does not rest on the
    // earlier session.
    EXPECT_NE(plugin().generation(), before);
    EXPECT_EQ(issue(), Issue::ready);
}

TEST_F(ConnectionEndToEndTest, RepairsADamagedInstallationAndRetiresALegacyModuleLeftBeside) {
    lightroom().install("13.3.1 (20240509)");
    installCopy();
    fs::remove(destination() / "Correction" / "Crop.lua");
    installLegacy("2.4");
    sim().session().setTrusted(true);
    lightroom().setPluginEnabled(true);
    plugin();
    // An incomplete copy beside a legacy module gives the same issue as an old version does.
    EXPECT_EQ(issue(), Issue::pluginOutdated);

    // The coordinator waits while Lightroom runs and repairs when any application quits after it.
    lightroom().start();
    auto& coordinator = PluginUpdateCoordinator::shared();
    coordinator.start();
    EXPECT_EQ(coordinator.message(), "The plug-in will update after Lightroom closes.");
    lightroom().quit();
    sim().settle();
    // A repair ends with an empty message, unlike the version update above, though the damaged
    // copy is backed up too.
    EXPECT_EQ(coordinator.message(), "");
    EXPECT_EQ(pluginBackups(), 1);
    EXPECT_FALSE(fs::exists(legacy()));
    EXPECT_EQ(count(backups(), "legacy-correction-", ".zip"), 1);

    lightroom().start();
    sim().settle();
    EXPECT_EQ(issue(), Issue::ready);
}

}  // namespace
}  // namespace kestrune
