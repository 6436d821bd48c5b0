// The tracked-edits service's poll against the simulated plug-in: what it publishes, the recording
// options, recovery of a silent plug-in, the old plug-in's block, the widget drag and the main action.

#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Sync/SyncPreparationCover.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

#include "Platform/Files.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

using EditsService = TrackedEditsService;
using ::testing::ElementsAre;

// Each test changes what the simulated plug-in or Lightroom does, advances the simulated clock by
// one or more polls of 0.1 s, and reads the service's published values or the files it wrote. The
// same poll takes in the plug-in's records, sends the recording options, and asks a silent plug-in
// to start again, so the tests also check when one of these goes on while another rests. Records
// depend on their age, which makes the length of each wait part of what is tested. Stored
// defaults, the drag flag and the menu state are shared with the service and are switched in the
// middle of a test.
class TrackedEditsPollTest : public testing::TrackedEditsTest {
protected:
    // The plug-in stopped: the test writes the state record itself.
    void writeState(const std::string& lines) {
        // Stopped before the write, or the plug-in's next round could replace the text within the
        // tenth of a second that follows.
        plugin().stop();
        write("Kestrune.tracked-state", lines);
        sim().advance(0.1);
    }
    // A heartbeat of this moment. It has to be taken when the record is written, since a record 4
    // s old no longer counts.
    std::string fresh() { return std::to_string(sim().clock().now()); }
};

TEST_F(TrackedEditsPollTest, ARunningPluginsRecordIsPublished) {
    noExclusions();
    auto& t = tracked();
    EXPECT_TRUE(t.available.get());
    EXPECT_TRUE(t.supportsFullSync.get());
    EXPECT_TRUE(t.developModuleAvailable.get());
    EXPECT_FALSE(t.pluginSilent.get());
    EXPECT_EQ(t.selected.get(), 3);
    EXPECT_EQ(t.count.get(), 2);
    EXPECT_EQ(t.displayCount.get(), 2);
    EXPECT_EQ(t.currentPhotoIdentity.get(), plugin().owner());
    EXPECT_EQ(t.recordedListStatus.get(), "");
    EXPECT_THAT(t.recordedEntries.get(), ElementsAre(RecordedEditEntry{"Exposure2012", "Exposure2012", "0.5"},
                                                     RecordedEditEntry{"Contrast2012", "Contrast2012", "12"}));
    EXPECT_FALSE(t.paused.get());
    EXPECT_FALSE(t.busy.get());
    EXPECT_FALSE(t.recoveryIsOverdue);

    // An idle poll announces nothing.
    int changes = 0;
    // Subscribed after the values have settled. The plug-in keeps rewriting its heartbeat during
    // the second that follows, so this also shows that a new heartbeat alone is no change to
    // announce.
    auto subscription = t.objectWillChange().subscribe([&] { ++changes; });
    sim().advance(1);
    EXPECT_EQ(changes, 0);
}

TEST_F(TrackedEditsPollTest, TheStateSwitchesOfThePluginArePublished) {
    auto& t = tracked();
    // A live reference: what is set here goes out with the plug-in's next write, and 0.2 s covers
    // that write and the poll after it.
    auto& state = plugin().trackedState();
    state.paused = true;
    state.busy = true;
    state.error = "Catalog is read-only";
    sim().advance(0.2);
    EXPECT_TRUE(t.paused.get());
    EXPECT_TRUE(t.busy.get());
    EXPECT_EQ(t.error.get(), "Catalog is read-only");

    state.paused = state.busy = false;
    state.error.clear();
    auto& tracking = plugin().tracking();
    tracking.withoutDispatch = true;
    sim().advance(0.2);
    EXPECT_TRUE(t.available.get());
    EXPECT_FALSE(t.supportsFullSync.get()) << "no dispatch channel";

    // Clears the switch before setting the next one, so each step tests one missing part of the
    // record.
    tracking = {};
    tracking.withoutV3 = true;
    sim().advance(0.2);
    EXPECT_TRUE(t.available.get()) << "7 lines are enough to be available";
    EXPECT_FALSE(t.supportsFullSync.get());
    EXPECT_EQ(t.currentPhotoIdentity.get(), "");

    tracking = {};
    plugin().switches(Plugin::Record::state).trailingLineBreak = true;
    sim().advance(0.2);
    EXPECT_TRUE(t.available.get()) << "14 pieces";
    EXPECT_FALSE(t.supportsFullSync.get()) << "exactly 13 lines are needed";

    plugin().switches(Plugin::Record::state) = {};
    // Ten seconds ahead of the clock. A visual selection report from the future is refused, but
    // the state record accepts one.
    plugin().switches(Plugin::Record::state).staleBy = -10;
    sim().advance(0.2);
    EXPECT_TRUE(t.available.get()) << "a heartbeat from the future counts as fresh";
    // The limit itself is already too old: a heartbeat has to be less than 4 s old.
    plugin().switches(Plugin::Record::state).staleBy = 4;
    sim().advance(0.2);
    EXPECT_FALSE(t.available.get());
    EXPECT_EQ(t.error.get(), "") << "the last published values stay";
}

TEST_F(TrackedEditsPollTest, MalformedNumbersCountAsZero) {
    auto& t = tracked();
    // Thirteen lines with a word for the selection and a blank for the count. The record stays
    // valid and both numbers become 0, so one unreadable number does not make the plug-in look
    // absent.
    writeState("v1\n" + fresh() + "\nthree\n\nrecording\nidle\n\nv3\nphoto-1\ndispatch-v1\n\n\n");
    EXPECT_TRUE(t.available.get());
    EXPECT_EQ(t.selected.get(), 0);
    EXPECT_EQ(t.count.get(), 0);
    EXPECT_EQ(t.displayCount.get(), 0);
    // One line short of the seven that make a record available.
    writeState("v1\n" + fresh() + "\n2\n1\nrecording\nidle");
    EXPECT_FALSE(t.available.get()) << "six lines are too few";
    // Complete and fresh, so the first line is the one reason for the refusal.
    writeState("v2\n" + fresh() + "\n2\n1\nrecording\nidle\n\nv3\nphoto-1\ndispatch-v1\n\n\n");
    EXPECT_FALSE(t.available.get()) << "another format";
}

TEST_F(TrackedEditsPollTest, WithLightroomClosedNothingIsAvailableAndNothingIsRecovered) {
    auto& t = tracked();
    lightroom().quit();
    // Twice the 15 s after which a silent plug-in is asked to start. That no command appears shows
    // that recovery needs a running Lightroom.
    sim().advance(30);
    EXPECT_FALSE(t.available.get());
    EXPECT_FALSE(t.developModuleAvailable.get());
    EXPECT_TRUE(t.pluginSilent.get());
    EXPECT_EQ(t.selected.get(), 0);
    EXPECT_EQ(t.count.get(), 0);
    EXPECT_EQ(t.displayCount.get(), 0);
    EXPECT_TRUE(t.recordedEntries->empty());
    EXPECT_EQ(t.currentPhotoIdentity.get(), "");
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kNothingToCopyMessage);
    EXPECT_FALSE(exists("Kestrune.command"));
}

TEST_F(TrackedEditsPollTest, TheModuleIsToldToTheMenuCatalogEveryPoll) {
    std::vector<std::pair<std::optional<int>, std::optional<std::string>>> seen;
    // A service of its own instead of tracked(), so the callback is in place before start() and
    // sees the first poll.
    auto service = std::make_unique<EditsService>();
    service->onModuleObservation = [&](std::optional<int> pid, std::optional<std::string> module) { seen.emplace_back(pid, module); };
    service->start();
    // Two polls fit into 0.25 s, at 0.1 and 0.2, and each reports once even though the module is
    // the same.
    sim().advance(0.25);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), std::make_pair(std::optional<int>(lightroom().pid()), std::optional<std::string>("develop")));
    lightroom().setModule("library");
    sim().advance(0.2);
    EXPECT_EQ(seen.back().second, std::optional<std::string>("library"));
    // Another module is a valid answer from the plug-in: Develop is not available, yet the plug-in
    // is not silent.
    EXPECT_FALSE(service->developModuleAvailable.get());
    EXPECT_FALSE(service->pluginSilent.get());
    lightroom().quit();
    sim().advance(0.1);
    // Without a process the module is empty too, so the last one written is not reported for a
    // Lightroom that has quit.
    EXPECT_EQ(seen.back(), std::make_pair(std::optional<int>(), std::optional<std::string>()));
}

TEST_F(TrackedEditsPollTest, RecordingOptionsFollowTheRunAndTheRetouchSwitch) {
    // The time as the shortest decimal that reads back, always with a point.
    for (double now : {1700000000.0, 1700000000.25}) {
        EditsService fresh;
        // Set before publishing, because the time becomes the third line of the file.
        sim().clock().setNow(now);
        fresh.publishRecordingOptions();
        EXPECT_EQ(read("Kestrune.tracked-recording-options"),
                  "v1\n" + plugin().generation() + "\n" + (now == 1700000000.0 ? "1700000000.0" : "1700000000.25") + "\n1")
            << "the retouch group is excluded as registered";
    }
    tracked();
    const int before = plugin().recordingOptionChanges();
    sim().advance(1.0);
    EXPECT_EQ(plugin().recordingOptionChanges() - before, 2) << "rewritten every 0.5 s";

    defaults().set("syncExcludeRetouch", false);
    // Less than the 0.5 s between regular rewrites, so it is the changed switch that causes this
    // write.
    sim().advance(0.1);
    EXPECT_EQ(read("Kestrune.tracked-recording-options").back(), '0') << "at the next poll";
    plugin().startNewRun();
    sim().advance(0.1);
    EXPECT_NE(read("Kestrune.tracked-recording-options").find(plugin().generation()), std::string::npos);

    // A generation that is no UUID: nothing is written, while the poll goes on.
    std::filesystem::remove(exchange() / "Kestrune.tracked-recording-options");
    plugin().switches(Plugin::Record::generation).malformed = true;
    sim().advance(1);
    EXPECT_FALSE(exists("Kestrune.tracked-recording-options"));
    EXPECT_TRUE(tracked().pluginSilent.get());
    // The generation with a line break after it names the same run here.
    plugin().switches(Plugin::Record::generation) = {};
    plugin().switches(Plugin::Record::generation).trailingLineBreak = true;
    sim().advance(0.2);
    EXPECT_NE(read("Kestrune.tracked-recording-options").find(plugin().generation() + "\n"), std::string::npos);
}

// Without the launch registration, an absent retouch switch still counts as excluded, as the
// exclusion settings read it everywhere else.
class RecordingOptionsTest : public testing::PlatformTest {};

TEST_F(RecordingOptionsTest, AnAbsentRetouchSwitchIsReadAsExcluded) {
    const auto folder = sim().home().pluginExchange();
    Files::createDirectory(folder);
    // Options are written only for a generation that is a UUID. Without this file nothing would be
    // written, and the checks below would have no flag to read.
    Files::writeAtomically(folder / LightroomPlugin::kGenerationFile, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The flag is the file's last character. A missing file gives '-', which matches neither
    // expected value.
    auto flag = [&] { return Files::readRegularFile(folder / LightroomPlugin::kRecordingOptionsFile, 4096).value_or("-").back(); };
    EditsService service;
    // The premise of the test: no default is stored or registered, so the first write has to deal
    // with an absent value.
    ASSERT_FALSE(defaults().object("syncExcludeRetouch"));
    service.publishRecordingOptions();
    EXPECT_EQ(flag(), '1') << "absent";
    defaults().set("syncExcludeRetouch", false);
    service.publishRecordingOptions();
    EXPECT_EQ(flag(), '0');
    defaults().set("syncExcludeRetouch", true);
    service.publishRecordingOptions();
    EXPECT_EQ(flag(), '1');
}

TEST_F(TrackedEditsPollTest, ASilentPluginIsAskedToStartAgainAtMostEveryTenSeconds) {
    auto& t = tracked();
    // The plug-in stops writing its state but still takes commands, so the command count below
    // shows each request to start.
    plugin().switches(Plugin::Record::state).silent = true;
    plugin().setErrorFile("Tracking stopped: catalog locked");
    sim().advance(14.9);
    EXPECT_FALSE(t.available.get());
    EXPECT_TRUE(plugin().commands().empty()) << "not before the heartbeat is 15 s old";
    EXPECT_FALSE(t.recoveryIsOverdue);
    // The time left until recovery is 15 - 14.9 = 0.1 s. The tolerance allows for the last
    // heartbeat having been written up to a round before the silence began.
    EXPECT_NEAR(t.recoveryDue - sim().clock().uptime(), 0.1, 0.11);
    sim().advance(0.4);
    EXPECT_EQ(plugin().commands(), std::vector<std::string>{"sync:tracked:start"});
    EXPECT_EQ(t.error.get(), "Tracking stopped: catalog locked");
    EXPECT_EQ(t.currentPhotoIdentity.get(), "");
    EXPECT_TRUE(t.recoveryIsOverdue);
    // Still inside the ten seconds since the first command. The further second passes them.
    sim().advance(9.5);
    EXPECT_EQ(plugin().commands().size(), 1u);
    sim().advance(1);
    EXPECT_EQ(plugin().commands().size(), 2u);

    // None while a native sync is being carried out.
    t.token = "T";
    sim().advance(12);
    EXPECT_EQ(plugin().commands().size(), 2u);
    t.token.reset();
    // The pause is long over after 12 s under the token, so the command goes out as soon as the
    // token is gone, not after another ten seconds.
    sim().advance(0.25);  // written by the next poll, taken by the plug-in's next round
    EXPECT_EQ(plugin().commands().size(), 3u);

    // A command the plug-in has not taken yet is never replaced.
    plugin().tracking().leaveCommands = true;
    write("Kestrune.command", "autoExposure\n");
    // Enough for two more requests if the waiting command did not hold them back. Replacing it
    // would lose the user's command.
    sim().advance(25);
    EXPECT_EQ(read("Kestrune.command"), "autoExposure\n");
}

TEST_F(TrackedEditsPollTest, ALargeSelectionWaitsLongerBeforeRecovery) {
    plugin().setSelectedCount(1000);
    // Read by the service before the silence begins, because the wait depends on the last known
    // selection. The longer of 15 s and 0.05 s per photo applies: three photos give 0.15 s and so
    // 15 s, a thousand give 50 s.
    auto& t = tracked();
    plugin().switches(Plugin::Record::state).silent = true;
    sim().advance(20);
    EXPECT_TRUE(plugin().commands().empty()) << "0.05 s × 1000 photos: 50 s";
    EXPECT_FALSE(t.recoveryIsOverdue);
    // Brings the silence to 51 s, just over the 50 s.
    sim().advance(31);
    EXPECT_EQ(plugin().commands().size(), 1u);
}

TEST_F(TrackedEditsPollTest, AnOldPluginTaskBlocksItsLightroomProcessUntilItQuits) {
    auto& t = tracked();
    plugin().tracking().oldRecord = true;
    sim().advance(0.2);
    EXPECT_FALSE(t.available.get());
    EXPECT_EQ(t.error.get(), EditsService::kOldPluginMessage);
    plugin().tracking().oldRecord = false;
    // The plug-in has been writing good records all this time, so it is the remembered process
    // that keeps the block in place.
    sim().advance(5);
    EXPECT_FALSE(t.available.get()) << "the block lasts while that process runs";
    EXPECT_EQ(t.error.get(), EditsService::kOldPluginMessage);
    lightroom().restart(true);
    sim().advance(0.5);
    EXPECT_TRUE(t.available.get()) << "a new Lightroom process lifts it";
    EXPECT_EQ(t.error.get(), "");
}

TEST_F(TrackedEditsPollTest, WhileTheWidgetIsDraggedThePollReadsNothing) {
    auto& t = tracked();
    // A static flag, shared by the whole process. It is switched off again below, or it would hold
    // back the polls of later tests as well.
    WidgetDragSession::setActive(true);
    const int options = plugin().recordingOptionChanges();
    plugin().trackedState().busy = true;
    plugin().setSelectedCount(7);
    // Ten polls and two rewrites of the options, so the unchanged values are not a matter of
    // waiting too briefly.
    sim().advance(1);
    EXPECT_FALSE(t.busy.get());
    EXPECT_EQ(t.selected.get(), 3);
    EXPECT_GT(plugin().recordingOptionChanges(), options) << "the recording options still go out";
    WidgetDragSession::setActive(false);
    sim().advance(0.2);
    EXPECT_TRUE(t.busy.get());
    EXPECT_EQ(t.selected.get(), 7);
}

TEST_F(TrackedEditsPollTest, TheMainActionFollowsThePreferenceAndTheFullSyncModifier) {
    auto& t = tracked();
    EXPECT_FALSE(t.allSettingsMode.get()) << "recorded edits by default";
    // Passes a modifier change to whatever is in front and settles, since the global monitor's
    // report arrives on a later turn.
    auto flags = [&](std::uint64_t modifiers) {
        SessionEvent event(SessionEventType::flagsChanged);
        event.setFlags(modifiers);
        sim().eventStream().inject(event);  // to Lightroom: the global monitor
        sim().settle();
    };
    // The modifier turns the preference round: it gives all settings when recorded edits are
    // preferred and, further down, recorded edits when all settings are.
    flags(SessionEventFlags::option);
    EXPECT_TRUE(t.allSettingsMode.get());
    flags(SessionEventFlags::option | SessionEventFlags::shift);
    EXPECT_TRUE(t.allSettingsMode.get()) << "other modifiers do not matter";
    flags(0);
    EXPECT_FALSE(t.allSettingsMode.get());

    defaults().set("widgetPrimaryRecorded", false);
    sim().advance(0.1);
    EXPECT_TRUE(t.allSettingsMode.get());
    flags(SessionEventFlags::option);
    EXPECT_FALSE(t.allSettingsMode.get());
    defaults().set("fullSyncModifierEnabled", false);
    // Releases the key first, so the press that follows is a new change, judged with the modifier
    // switched off.
    flags(0);
    flags(SessionEventFlags::option);
    EXPECT_TRUE(t.allSettingsMode.get()) << "the modifier is switched off";

    // With this application in front the local monitor sees the change at once.
    defaults().remove("fullSyncModifierEnabled");
    defaults().remove("widgetPrimaryRecorded");
    flags(0);
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kOwnBundleIdentifier));
    SessionEvent event(SessionEventType::flagsChanged);
    event.setFlags(SessionEventFlags::option);
    sim().eventStream().inject(event);
    // Read without settling, unlike after the helper above: the local monitor has to act while the
    // event is being delivered.
    EXPECT_TRUE(t.allSettingsMode.get());
}

TEST_F(TrackedEditsPollTest, TerminationStopsTheModifierMonitorsAndHidesThePreparationCover) {
    auto& t = tracked();
    lightroom().setMainWindowFrame(Rect(80, 60, 1200, 800));
    bool covered = false;
    t.preparationCover().show(lightroom().pid(), [] {}, [&](bool shown) { covered = shown; });
    sim().advance(0.05);
    // The cover has to be up before termination, or its absence afterwards would prove nothing.
    ASSERT_TRUE(covered);
    ASSERT_TRUE(t.preparationCover().panel() && t.preparationCover().panel()->isVisible());
    // Counted just before termination. The difference of one in each kind is the service's own
    // pair of monitors, whatever else is listening.
    const auto global = sim().eventStream().globalMonitorCount();
    const auto local = sim().eventStream().localMonitorCount();
    platform().notifications.post(kApplicationWillTerminateNotification);
    sim().settle();
    EXPECT_EQ(sim().eventStream().globalMonitorCount(), global - 1);
    EXPECT_EQ(sim().eventStream().localMonitorCount(), local - 1);
    EXPECT_EQ(t.preparationCover().panel(), nullptr) << "Lightroom is not left covered";
}

TEST_F(TrackedEditsPollTest, WhileAMenuIsOpenThePollPausesButTheVisualStateGoesOn) {
    // Another application in front: the widget's look follows its state at once.
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    sim().settle();
    auto& t = tracked();
    // Holds the main loop in menu tracking, where the poll's timer rests and the visual timer
    // keeps firing.
    platform().mainLoop.setMenuTracking(true);
    plugin().setSelectedCount(5);
    // Differs from the 5 of the state record, so the 6 in the visual state can only come from the
    // fast report.
    plugin().setVisualSelectedCount(6);
    plugin().trackedState().busy = true;
    sim().advance(0.5);
    EXPECT_FALSE(t.busy.get());
    EXPECT_EQ(t.selected.get(), 3);
    EXPECT_EQ(t.visualState->selected, 6) << "the visual timer reads the fast selection report";
    platform().mainLoop.setMenuTracking(false);
    sim().advance(0.15);
    EXPECT_TRUE(t.busy.get());
    EXPECT_EQ(t.selected.get(), 5);
}

// The plug-in's files are read only as small regular files of UTF-8 text; anything else counts as
// unreadable, the way a missing file does.
TEST_F(TrackedEditsPollTest, PluginFilesThatAreNotSmallRegularTextAreUnreadable) {
    auto& t = tracked();
    plugin().stop();
    const auto state = exchange() / "Kestrune.tracked-state";
    // The current record with one line replaced.
    auto withLine = [&](std::size_t index, const std::string& value) {
        auto text = read("Kestrune.tracked-state");
        std::size_t start = 0;
        // Steps over as many line feeds as the index says. The text up to the next one is then
        // replaced, so the record keeps its number of lines and is not refused for its shape.
        for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
        return text.replace(start, text.find('\n', start) - start, value);
    };
    struct Case {
        const char* why;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"not UTF-8", [&] { write("Kestrune.tracked-state", withLine(8, "photo-\xFF")); }},
        {"larger than a record", [&] { write("Kestrune.tracked-state", withLine(6, std::string(70 * 1024, 'e'))); }},
        {"a link to a record", [&] {
             // The copy is a valid, current record, so it is the link that gets it refused.
             write("Kestrune.record-copy", read("Kestrune.tracked-state"));
             std::filesystem::remove(state);
             std::filesystem::create_symlink(exchange() / "Kestrune.record-copy", state);
         }},
        {"a folder", [&] {
             std::filesystem::remove(state);
             std::filesystem::create_directory(state);
         }},
    };
    for (const auto& c : cases) {
        // remove_all, because the case before may have left a folder or a link under this name.
        // The fresh record and the check that it is accepted give each case the same good start.
        std::filesystem::remove_all(state);
        plugin().writeNow();
        sim().advance(0.1);
        ASSERT_TRUE(t.available.get()) << c.why;
        c.spoil();
        sim().advance(0.1);
        EXPECT_FALSE(t.available.get()) << c.why;
        EXPECT_FALSE(t.supportsFullSync.get()) << c.why;
    }

    // A list larger than 1 MiB is no list: the entries shown stay, and after the read grace the
    // status says the list is being updated.
    std::filesystem::remove_all(state);
    plugin().writeNow();
    sim().advance(0.1);
    ASSERT_EQ(t.recordedEntries->size(), 2u);
    // Owner and number of entries match the state record, which leaves the size as the one reason
    // for refusing the list.
    write("Kestrune.tracked-list", "v1\n" + plugin().owner() + "\nExposure2012\tExposure2012\t" +
                                       std::string(1024 * 1024, '5') + "\nContrast2012\tContrast2012\t12");
    // Past the one-second grace for the list but inside the 4 s of the state record, so the
    // service stays available and the list alone is at fault.
    sim().advance(1.1);
    ASSERT_TRUE(t.available.get());
    EXPECT_EQ(t.recordedEntries->size(), 2u);
    EXPECT_EQ(t.recordedEntries->front().value, "0.5");
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kUpdatingListStatus);

    // A generation that is not UTF-8 is no run: no module record counts for it and no recording
    // options go out.
    std::filesystem::remove(exchange() / "Kestrune.tracked-recording-options");
    // The added byte opens a two-byte UTF-8 sequence that is not completed, so the text as a whole
    // is invalid although the generation before it is intact.
    write("Kestrune.tracked-generation", plugin().generation() + "\xC3");
    // Spans two of the regular rewrites, so a file still missing afterwards was withheld and not
    // merely due later.
    sim().advance(1);
    EXPECT_TRUE(t.pluginSilent.get());
    EXPECT_FALSE(t.developModuleAvailable.get());
    EXPECT_FALSE(exists("Kestrune.tracked-recording-options"));
}

}  // namespace
}  // namespace kestrune
