/*
 * Builds up a simulated Lightroom, plug-in and exchange folder piece by piece and checks which
 * issue the connection diagnostics report. A capture combines versions read from manifests and
 * Info.plist, the running application, the permission and the plug-in's heartbeat, and names one
 * issue even when several things are wrong. The heartbeat is judged from the generation, module
 * and state records together, against a time the caller passes in. Two tables of cumulative steps
 * check that remembered file contents never hide a change, one for captures and one for the
 * heartbeat monitor.
 */
#include "Kestrune/Connection/ConnectionTest.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Connection/FileStamp.hpp"
#include "Kestrune/Connection/HeartbeatMonitor.hpp"

#include <charconv>
#include <fstream>
#include <functional>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::ConnectionTest;
using Issue = ConnectionSnapshot::Issue;
using Record = SimulatedLightroomPlugin::Record;

// Adds short names for the simulated Lightroom and the exchange folder, and a setup in which
// nothing is left to report.
class ConnectionDiagnosticsTest : public ConnectionTest {
protected:
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    fs::path exchange() { return sim().home().pluginExchange(); }
    // Lightroom running with the plug-in installed and answering, and the permission granted.
    void connect() {
        // Lightroom starts before the plug-in because the simulated plug-in writes no records
        // while Lightroom is not running.
        lightroom().install();
        installCopy();
        sim().session().setTrusted(true);
        lightroom().start();
        plugin().start();
    }
    // Formats seconds with three decimals and a point in any locale, 1700000000.5 as
    // "1700000000.500". to_chars writes no terminator, so the string is cut at the returned end.
    static std::string stamp(double time) {
        char buffer[64];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, time, std::chars_format::fixed, 3).ptr;
        return std::string(buffer, end);
    }
};

TEST_F(ConnectionDiagnosticsTest, WalksTheRoadFromNothingToReady) {
    // Each step below mends one thing, and the reported issue moves on to the next obstacle. The
    // sequence thereby fixes which issue wins when several hold at once.
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), Issue::lightroomMissing);
    lightroom().install("14.1");
    auto snapshot = ConnectionDiagnostics::capture();
    EXPECT_EQ(snapshot.issue(), Issue::pluginMissing);
    EXPECT_EQ(snapshot.appVersion, "1.0.0");
    EXPECT_EQ(snapshot.lightroomVersion, "14.1");
    EXPECT_EQ(snapshot.requiredPluginVersion, "1.0.0");
    EXPECT_EQ(snapshot.pluginVersion, std::nullopt);

    installCopy();
    snapshot = ConnectionDiagnostics::capture();
    EXPECT_EQ(snapshot.issue(), Issue::lightroomClosed);
    EXPECT_TRUE(snapshot.correctionModuleReady);
    EXPECT_EQ(snapshot.pluginVersion, "1.0.0");

    lightroom().start();
    plugin().start();
    // The plug-in already answers here, so the permission is the one thing left.
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), Issue::permissionMissing);
    sim().session().setTrusted(true);
    snapshot = ConnectionDiagnostics::capture();
    EXPECT_EQ(snapshot.issue(), Issue::ready);
    EXPECT_TRUE(snapshot.heartbeatFresh);

    plugin().stop();
    // Exactly five seconds is already too old, so no further margin is needed. The permission
    // stays granted, which leaves the heartbeat as the only cause.
    sim().advance(5.0);
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), Issue::waitingForPlugin);
}

TEST_F(ConnectionDiagnosticsTest, ReadsWhatItCanAndCountsTheRestAsAbsent) {
    connect();
    // A legacy module left beside the plug-in: the versions agree, the module does not.
    installLegacy();
    auto snapshot = ConnectionDiagnostics::capture();
    EXPECT_FALSE(snapshot.correctionModuleReady);
    EXPECT_EQ(snapshot.issue(), Issue::pluginOutdated);
    // Removed so that the next outdated verdict can come only from the missing manifest.
    fs::remove_all(legacy());

    // The installed plug-in without its manifest: outdated, not missing.
    fs::remove(destination() / "KestrunePlugin.json");
    snapshot = ConnectionDiagnostics::capture();
    EXPECT_TRUE(snapshot.pluginInstalled);
    EXPECT_EQ(snapshot.issue(), Issue::pluginOutdated);

    // The carried manifest unreadable: the bundle is damaged, whatever is installed.
    fs::remove(carried() / "KestrunePlugin.json");
    // The installed manifest is still missing too, so this also shows that a damaged bundle is
    // reported ahead of an outdated plug-in.
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), Issue::bundleUnavailable);
}

// A capture reads a manifest or Lightroom's Info.plist again only when its file changed: every
// change between two captures shows in the second one.
TEST_F(ConnectionDiagnosticsTest, EveryChangedFileShowsInTheNextCapture) {
    // Every stamp counts as settled at once, so that the captures keep what they read.
    const FileStamp::SettleTime trustAtOnce(0);
    lightroom().install("14.1");
    installCopy();
    const fs::path installed = destination() / "KestrunePlugin.json";
    const fs::path info = lightroom().bundlePath() / "Contents" / "Info.plist";
    // A rewrite of the same size: the old file stays linked beside it, so the new one cannot
    // reuse its inode, and the platform gives both the same modification time.
    int kept = 0;
    auto rewrite = [&](const fs::path& path, const std::function<void()>& write) {
        // The counter gives each link a fresh name, since creating a hard link over an existing
        // file fails.
        fs::create_hard_link(path, sim().home().home / ("kept" + std::to_string(++kept)));
        write();
    };
    // One change and what the capture after it must report. An empty version means that its file
    // is missing or could not be read.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool pluginInstalled;
        std::optional<std::string> pluginVersion, requiredPluginVersion, lightroomVersion;
    };
    // The steps build on each other. The carried version set to 1.0.2 stays, for example, so the
    // copy installed in the last step reports 1.0.2 as well, where the first copy had 1.0.0.
    const std::vector<Step> steps = {
        {"as installed", [] {}, true, "1.0.0", "1.0.0", "14.1"},
        {"captured again", [] {}, true, "1.0.0", "1.0.0", "14.1"},
        {"the installed manifest of another version",
         [&] { rewrite(installed, [&] { write(installed, manifestText("1.0.1")); }); }, true, "1.0.1", "1.0.0", "14.1"},
        {"the installed manifest removed", [&] { fs::remove(installed); }, true, std::nullopt, "1.0.0", "14.1"},
        {"and back", [&] { write(installed, manifestText("1.0.0")); }, true, "1.0.0", "1.0.0", "14.1"},
        {"damaged", [&] { write(installed, "{\"schema\": 1"); }, true, std::nullopt, "1.0.0", "14.1"},
        {"mended", [&] { write(installed, manifestText("1.0.0")); }, true, "1.0.0", "1.0.0", "14.1"},
        {"the carried manifest of another version",
         [&] { rewrite(carried() / "KestrunePlugin.json", [&] { setCarriedVersion("1.0.2"); }); }, true, "1.0.0", "1.0.2",
         "14.1"},
        {"Lightroom updated", [&] { rewrite(info, [&] { lightroom().install("14.2"); }); }, true, "1.0.0", "1.0.2", "14.2"},
        {"Lightroom's Info.plist unreadable", [&] { write(info, "junk"); }, true, "1.0.0", "1.0.2", std::nullopt},
        {"Lightroom installed again", [&] { lightroom().install("14.3"); }, true, "1.0.0", "1.0.2", "14.3"},
        {"the plug-in removed", [&] { fs::remove_all(destination()); }, false, std::nullopt, "1.0.2", "14.3"},
        {"installed again", [&] { installCopy(); }, true, "1.0.2", "1.0.2", "14.3"},
    };
    for (const auto& step : steps) {
        step.change();
        // One capture per change: a second one could hide that the first still answered from old
        // contents.
        const auto snapshot = ConnectionDiagnostics::capture();
        EXPECT_EQ(snapshot.pluginInstalled, step.pluginInstalled) << step.name;
        EXPECT_EQ(snapshot.pluginVersion, step.pluginVersion) << step.name;
        EXPECT_EQ(snapshot.requiredPluginVersion, step.requiredPluginVersion) << step.name;
        EXPECT_EQ(snapshot.lightroomVersion, step.lightroomVersion) << step.name;
    }
}

TEST_F(ConnectionDiagnosticsTest, FindsLightroomThroughTheRunningApplicationOrTheWorkspace) {
    // Running, but neither installed nor reporting a location.
    sim().session().launchApplication(std::string(SimulatedLightroom::kBundleIdentifier), "Lightroom");
    auto snapshot = ConnectionDiagnostics::capture();
    EXPECT_TRUE(snapshot.lightroomRunning);
    EXPECT_FALSE(snapshot.lightroomInstalled);
    // A running Lightroom that cannot be located counts as missing, not as ready for the next
    // check.
    EXPECT_EQ(snapshot.issue(), Issue::lightroomMissing);

    struct Case {
        const char* written;
        std::optional<std::string> version;
    };
    // The version is the first run of characters between white space, so "  14.0  x" gives "14.0".
    // A blank text gives no version instead of an empty one.
    for (const Case& c : {Case{"13.3.1 (202405091234)", "13.3.1"}, Case{"  14.0  x", "14.0"}, Case{"   ", std::nullopt},
                          Case{"", std::nullopt}}) {
        lightroom().install(c.written);
        EXPECT_EQ(ConnectionDiagnostics::capture().lightroomVersion, c.version) << c.written;
    }
    lightroom().install("13.2.1");
    installCopy();
    // Neither the permission nor a heartbeat is there either, so an unsupported version is
    // reported ahead of both. The plug-in is installed so that its absence cannot be the answer.
    EXPECT_EQ(ConnectionDiagnostics::capture().issue(), Issue::unsupportedLightroom);
}

TEST_F(ConnectionDiagnosticsTest, TheHeartbeatIsFreshForFiveSecondsAndTwoAhead) {
    connect();
    // Stopped so that the plug-in does not write over the records the test puts in place.
    plugin().stop();
    const double now = sim().clock().now();
    // Eight lines, the last without a line break: tag, time, "1", three empty ones and two zeros.
    // The case with seven lines below leaves out the final zero.
    auto state = [&](double time) { return "v1\n" + stamp(time) + "\n1\n\n\n\n0\n0"; };
    struct Case {
        const char* name;
        std::string text;
        bool fresh;
    };
    // The limits differ in kind: 2 s ahead still counts as fresh, while an age of 5 s no longer
    // does. The remaining cases keep a current time and break the form alone.
    const Case cases[] = {
        {"2 s ahead", state(now + 2.0), true},
        {"2.5 s ahead", state(now + 2.5), false},
        {"4.9 s old", state(now - 4.9), true},
        {"5 s old", state(now - 5.0), false},
        {"seven lines", "v1\n" + stamp(now) + "\n1\n\n\n\n0", false},
        {"another tag", "v2\n" + stamp(now) + "\n1\n\n\n\n0\n0", false},
        {"a space before the time", "v1\n " + stamp(now) + "\n1\n\n\n\n0\n0", false},
        {"no number", "v1\nnow\n1\n\n\n\n0\n0", false},
    };
    plugin().writeNow();  // fresh generation and module records
    for (const Case& c : cases) {
        write(exchange() / "Kestrune.tracked-state", c.text);
        // The generation and module records stay fresh throughout, so the state record alone
        // decides. Passing the time in keeps the clock still.
        EXPECT_EQ(ConnectionDiagnostics::heartbeatFresh(exchange(), now), c.fresh) << c.name;
    }

    write(exchange() / "Kestrune.tracked-state", state(now));
    EXPECT_TRUE(ConnectionDiagnostics::heartbeatFresh(exchange(), now));
    plugin().switches(Record::module).foreignGeneration = true;
    plugin().writeNow();
    // Written again after writeNow, so that the state record is known to be good and only the
    // module record can fail the check.
    write(exchange() / "Kestrune.tracked-state", state(now));
    EXPECT_FALSE(ConnectionDiagnostics::heartbeatFresh(exchange(), now)) << "a module record of another run";
    plugin().switches(Record::module).foreignGeneration = false;
    plugin().writeNow();
    fs::remove(exchange() / "Kestrune.tracked-generation");
    EXPECT_FALSE(ConnectionDiagnostics::heartbeatFresh(exchange(), now)) << "no generation";
}

// The monitor reads a record again only when the folder reports it changed; after every kind of
// change, and as time passes over unchanged records, it answers what a fresh check answers.
TEST_F(ConnectionDiagnosticsTest, TheHeartbeatMonitorAnswersAsAFreshCheck) {
    connect();
    plugin().stop();
    plugin().writeNow();
    const double now = sim().clock().now();
    const fs::path stateFile = exchange() / "Kestrune.tracked-state";
    auto state = [&](double time) { return "v1\n" + stamp(time) + "\n1\n\n\n\n0\n0"; };
    // Truncates and refills the same file, so the folder's entries stay as they were. The monitor
    // has to notice the new contents without a file being replaced.
    auto inPlace = [&](const std::string& text) { std::ofstream(stateFile, std::ios::trunc) << text; };
    write(stateFile, state(now));
    // One monitor lives through all the steps, so whatever it remembers from one step is put to
    // the test by the next.
    HeartbeatMonitor monitor(exchange());
    struct Step {
        const char* name;
        std::function<void()> change;
        double at;  // seconds after the records were written
        bool fresh;
    };
    // The steps are cumulative, and the time may go back: after the stale answer at 4.5 s, the
    // same records asked about at 0 s must be fresh again. A remembered verdict would fail there,
    // so the age has to be worked out anew for each question.
    const std::vector<Step> steps = {
        {"as written", [] {}, 0, true},
        {"asked again", [] {}, 0, true},
        {"unchanged, 4 s on", [] {}, 4, true},
        {"unchanged, 4.5 s on: the module record is too old", [] {}, 4.5, false},
        {"unchanged, back at the time of writing", [] {}, 0, true},
        {"the state record under another tag", [&] { write(stateFile, "v2\n" + stamp(now) + "\n1\n\n\n\n0\n0"); }, 0,
         false},
        {"the state record fresh again", [&] { write(stateFile, state(now)); }, 0, true},
        {"the state record cut short in place", [&] { inPlace("v1\n"); }, 0, false},
        {"the state record written whole in place", [&] { inPlace(state(now)); }, 0, true},
        {"the state record 2.5 s ahead", [&] { write(stateFile, state(now + 2.5)); }, 0, false},
        {"the state record current", [&] { write(stateFile, state(now)); }, 0, true},
        {"a module record of another run",
         [&] {
             plugin().switches(Record::module).foreignGeneration = true;
             plugin().writeNow();
             // Comes after writeNow so that the state record is the test's own and stays valid,
             // leaving the foreign generation as the only fault.
             write(stateFile, state(now));
         },
         0, false},
        {"the module record of this run",
         [&] {
             plugin().switches(Record::module).foreignGeneration = false;
             plugin().writeNow();
             write(stateFile, state(now));
         },
         0, true},
        {"no generation", [&] { fs::remove(exchange() / "Kestrune.tracked-generation"); }, 0, false},
        {"a new run of the plug-in",
         [&] {
             // Brings back the generation file removed in the step before, under a new run. The
             // state text names no generation, so the same text serves this run too.
             plugin().startNewRun();
             plugin().writeNow();
             write(stateFile, state(now));
         },
         0, true},
        {"the exchange folder moved away", [&] { fs::rename(exchange(), exchange().string() + ".moved"); }, 0, false},
        {"and back", [&] { fs::rename(exchange().string() + ".moved", exchange()); }, 0, true},
        {"its parent replaced by another folder",
         [&] {
             // The records move away with the old parent, and an empty folder appears at the same
             // path. A monitor still attached to the old folder would go on finding fresh records
             // there.
             const fs::path parent = exchange().parent_path();
             fs::rename(parent, parent.string() + ".old");
             fs::create_directories(exchange());
         },
         0, false},
        {"the old one back in place",
         [&] {
             const fs::path parent = exchange().parent_path();
             fs::remove_all(parent);
             fs::rename(parent.string() + ".old", parent);
         },
         0, true},
    };
    for (const auto& step : steps) {
        step.change();
        // The direct check is held against the table and the monitor against the direct check, so
        // a failure shows which of the two went wrong.
        const bool direct = ConnectionDiagnostics::heartbeatFresh(exchange(), now + step.at);
        EXPECT_EQ(direct, step.fresh) << step.name;
        EXPECT_EQ(monitor.fresh(now + step.at), direct) << step.name;
    }
}

TEST_F(ConnectionDiagnosticsTest, WithLightroomClosedThePluginsFilesCountForNothing) {
    connect();
    lightroom().quit();
    plugin().writeNow();  // nothing: Lightroom is not running
    // Written by hand because the plug-in no longer writes. The generation and module records are
    // still there from before Lightroom quit.
    write(exchange() / "Kestrune.tracked-state", "v1\n" + stamp(sim().clock().now()) + "\n1\n\n\n\n0\n0");
    // Shows that the files alone would pass, so the stale heartbeat in the snapshot can only come
    // from Lightroom being closed. Without this the test could succeed on a bad record.
    ASSERT_TRUE(ConnectionDiagnostics::heartbeatFresh(exchange(), sim().clock().now()));
    auto snapshot = ConnectionDiagnostics::capture();
    EXPECT_FALSE(snapshot.heartbeatFresh);
    EXPECT_EQ(snapshot.issue(), Issue::lightroomClosed);
}

}  // namespace
}  // namespace kestrune
