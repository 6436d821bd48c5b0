// Copying the recorded edits: the readiness rules, the help text, the copy command with the user's
// exclusions, the one-request dispatch and the hints.

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

#include <QLabel>

namespace kestrune {
namespace {

using EditsService = TrackedEditsService;
using CopyAnswer = SimulatedLightroomPlugin::Tracking::CopyAnswer;

// Two kinds of service are used here: ready() gives one whose state the test sets by hand, while
// copy() works on the started one, which exchanges files with the simulated plug-in.
class TrackedEditsCopyTest : public testing::TrackedEditsTest {
protected:
    // A service that is not polling, in the state of a ready copy; the plug-in's files say Develop.
    std::unique_ptr<EditsService> ready() {
        // Each value removes one reason for refusing a copy, so a case that changes one of them
        // meets that reason and no other. The service is not started, so polling does not
        // overwrite what a test sets.
        auto s = std::make_unique<EditsService>();
        s->developModuleAvailable = true;
        s->available = true;
        s->supportsFullSync = true;
        s->count = 2;
        s->displayCount = 2;
        s->selected = 3;
        return s;
    }
    // Copies through the started service; answers "sent" or the refusal's reason.
    std::string copy(bool all = false, bool withoutMasks = false) {
        // A refusal can come at two points. blockedCopyReason gives its reason as text; a refusal
        // inside sync() returns nothing and shows in the request file, which then stays as it was.
        // Comparing contents works because two requests for the same copy still differ.
        auto& t = tracked();
        if (auto reason = t.blockedCopyReason(all)) return *reason;
        const std::string before = read("Kestrune.tracked-request");
        t.sync(all, withoutMasks);
        return read("Kestrune.tracked-request") == before ? "nothing written" : "sent";
    }
};

TEST_F(TrackedEditsCopyTest, ReadinessNamesTheFirstReasonACopyCannotStart) {
    struct Case {
        const char* why;
        std::function<void(EditsService&)> arrange;
        bool all;
        std::optional<std::string> reason;
    };
    // Most cases spoil one thing in a ready service. Those with two show which one wins: a stored
    // error replaces the general waiting message when the plug-in is not available or nothing is
    // recorded, but an error alone does not stop a copy.
    const Case cases[] = {
        {"ready", [](EditsService&) {}, false, std::nullopt},
        {"busy", [](EditsService& s) { s.busy = true; }, false, EditsService::kWaitMessage},
        {"initiating", [](EditsService& s) { s.initiating = true; }, false, EditsService::kWaitMessage},
        {"a copy in flight", [](EditsService& s) { s.dispatchPending = true; }, false, EditsService::kWaitMessage},
        {"a native sync", [](EditsService& s) { s.token = "T"; }, false, EditsService::kWaitMessage},
        {"another module", [this](EditsService&) { lightroom().setModule("library"); sim().advance(0.15); }, false,
         LightroomMenuService::kDevelopOnlyMessage},
        {"no module record", [this](EditsService&) { plugin().switches(Plugin::Record::module).silent = true; sim().advance(4.5); },
         false, LightroomMenuService::kNotRespondingMessage},
        {"not available, with an error", [](EditsService& s) { s.available = false; s.error = "Plug-in error"; }, false, "Plug-in error"},
        {"not available", [](EditsService& s) { s.available = false; }, false, EditsService::kWaitingForPluginMessage},
        {"an older plug-in", [](EditsService& s) { s.supportsFullSync = false; }, false, EditsService::kRestartForSyncLogicMessage},
        {"Auto Sync, unreadable", [](EditsService& s) { s.autoSyncActive = true; s.freshNativeAutoSyncForCopy = [] { return std::optional<bool>(); }; },
         false, EditsService::kStateRefreshMessage},
        {"Auto Sync read off, still paused", [](EditsService& s) {
             // The reading says off, which alone would allow the copy, but the service still
             // counts as paused. The two disagree, so the answer asks for a refresh instead of
             // reporting the pause. Compare the neighbouring cases: unreadable also asks for a
             // refresh, while on, or no reader at all, reports Auto Sync as on.
             s.autoSyncActive = true;
             s.paused = true;
             s.freshNativeAutoSyncForCopy = [] { return std::optional<bool>(false); };
         }, false, EditsService::kStateRefreshMessage},
        {"Auto Sync read off", [](EditsService& s) { s.autoSyncActive = true; s.freshNativeAutoSyncForCopy = [] { return std::optional<bool>(false); }; },
         false, std::nullopt},
        {"Auto Sync read on", [](EditsService& s) { s.autoSyncActive = true; s.freshNativeAutoSyncForCopy = [] { return std::optional<bool>(true); }; },
         false, EditsService::kAutoSyncOnMessage},
        {"Auto Sync without a reader", [](EditsService& s) { s.autoSyncActive = true; }, false, EditsService::kAutoSyncOnMessage},
        {"paused", [](EditsService& s) { s.paused = true; }, false, EditsService::kPausedMessage},
        {"one photo", [](EditsService& s) { s.selected = 1; }, false, EditsService::kSelectPhotosMessage},
        {"one photo, all settings", [](EditsService& s) { s.selected = 1; }, true, EditsService::kSelectPhotosMessage},
        {"nothing recorded, with an error", [](EditsService& s) { s.count = 0; s.error = "E"; }, false, "E"},
        {"an error does not block a ready copy", [](EditsService& s) { s.error = "E"; }, false, std::nullopt},
        {"nothing recorded", [](EditsService& s) { s.count = 0; }, false, EditsService::kNothingToCopyMessage},
        {"nothing recorded, all settings", [](EditsService& s) { s.count = 0; }, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Two cases change the simulated Lightroom or plug-in instead of the service. Both are put
        // back before each case, and time passes so that the module record is written again;
        // otherwise the cases after them would fail for the wrong reason.
        lightroom().setModule("develop");
        plugin().switches(Plugin::Record::module) = {};
        sim().advance(0.15);
        auto s = ready();
        c.arrange(*s);
        EXPECT_EQ(s->blockedCopyReason(c.all), c.reason) << c.why;
    }
    // A fresh Auto Sync reading is kept.
    auto s = ready();
    // The service believes that Auto Sync is on, and the reader says off. The return value is
    // ignored here: what counts is that asking for the reason also corrects the stored state.
    s->autoSyncActive = true;
    s->freshNativeAutoSyncForCopy = [] { return std::optional<bool>(false); };
    s->blockedCopyReason(false);
    EXPECT_FALSE(s->autoSyncActive.get());
}

TEST_F(TrackedEditsCopyTest, TheHelpTextSaysWhatTheButtonWouldDo) {
    struct Case {
        const char* why;
        std::function<void(EditsService&)> arrange;
        std::string help;
    };
    // The cases with two conditions fix the order: an error replaces the waiting text of a copy in
    // flight, and a silent plug-in is named before the wrong module. Unlike in blockedCopyReason,
    // an error shows here even when the copy itself could go. A negative count is shown as 0.
    const Case cases[] = {
        {"a copy in flight", [](EditsService& s) { s.dispatchPending = true; }, EditsService::kWaitMessage},
        {"a copy in flight that failed", [](EditsService& s) { s.dispatchPending = true; s.error = "E"; }, "E"},
        {"a silent plug-in", [](EditsService& s) { s.developModuleAvailable = false; s.pluginSilent = true; }, LightroomMenuService::kNotRespondingMessage},
        {"another module", [](EditsService& s) { s.developModuleAvailable = false; }, LightroomMenuService::kDevelopOnlyMessage},
        {"one photo", [](EditsService& s) { s.selected = 1; }, EditsService::kSelectPhotosMessage},
        {"Auto Sync", [](EditsService& s) { s.autoSyncActive = true; }, EditsService::kAutoSyncOnMessage},
        {"an error", [](EditsService& s) { s.error = "E"; }, "E"},
        {"not available", [](EditsService& s) { s.available = false; }, EditsService::kWaitingForPluginMessage},
        {"an older plug-in", [](EditsService& s) { s.supportsFullSync = false; }, EditsService::kRestartForSyncLogicMessage},
        {"all settings", [](EditsService& s) { s.allSettingsMode = true; }, EditsService::kAllSettingsHelp},
        {"everything excluded", [](EditsService& s) { s.displayCount = 0; s.recordedListStatus = "All recorded edits are excluded from copying."; },
         "All recorded edits are excluded from copying."},
        {"recorded", [](EditsService&) {}, "Recorded parameters: 2. Option switches the button action."},
        {"a negative count", [](EditsService& s) { s.displayCount = -4; }, "Recorded parameters: 0. Option switches the button action."},
    };
    for (const auto& c : cases) {
        auto s = ready();
        // Set explicitly because this mode has a help text of its own, which would hide the one
        // under test. The case for all settings turns it on again.
        s->allSettingsMode = false;
        c.arrange(*s);
        EXPECT_EQ(s->help(), c.help) << c.why;
    }
}

// The command is a verb and fields separated by bars. The first three belong to the fixed
// switches, crop being the second. A fourth for masks and a fifth for other ids follow when
// needed: ids without masks give "0|grain,texture", so the fourth field keeps its place. The id
// "masks" moves from the list to the fourth field, and the rest is sorted.
TEST_F(TrackedEditsCopyTest, TheCopyCommandCarriesTheUsersExclusions) {
    struct Case {
        const char* why;
        PlistValue::Dictionary settings;
        bool all;
        bool withoutMasks;
        const char* command;
    };
    const Case cases[] = {
        {"nothing excluded", {}, false, false, "sync|0|0|0"},
        {"the three switches", {{"syncExcludeTransform", true}, {"syncExcludeCrop", true}, {"syncExcludeRetouch", true}}, false, false,
         "sync|1|1|1"},
        {"Shift: without masks", {}, false, true, "sync|0|0|0|1"},
        {"masks excluded", {{"syncExclusionOptions", "masks"}}, false, false, "sync|0|0|0|1"},
        {"other ids, sorted", {{"syncExclusionOptions", "texture,grain"}}, false, false, "sync|0|0|0|0|grain,texture"},
        {"other ids and masks", {{"syncExclusionOptions", "texture,masks,grain"}, {"syncExcludeCrop", true}}, false, false,
         "sync|0|1|0|1|grain,texture"},
        {"all settings without crop and masks", {{"syncExcludeCrop", true}}, true, true, "syncAll|0|1|0|1"},
    };
    auto& t = tracked();
    analytics.run();
    for (const auto& c : cases) {
        // The defaults outlast a case, so they are cleared first; the exclusions of one case would
        // otherwise appear in the command of the next.
        noExclusions();
        if (!c.settings.empty()) defaults().setMany(c.settings);
        // Events of earlier cases remain in the queue, so the test looks for exactly one more than
        // before.
        const std::size_t reported = analytics.queued({AnalyticsName::syncStarted}).size();
        ASSERT_EQ(copy(c.all, c.withoutMasks), "sent") << c.why;
        EXPECT_EQ(requestedCommand(), c.command) << c.why;
        // The dispatch just written became the pending sync.
        auto started = analytics.queued({AnalyticsName::syncStarted});
        ASSERT_EQ(started.size(), reported + 1) << c.why;
        EXPECT_EQ(started.back().action, c.all ? AnalyticsAction::allSync : AnalyticsAction::recordedSync) << c.why;
        EXPECT_TRUE(analytics.service().hasPendingSync());
        // The copy has to be finished before the next round, because a request still in flight
        // would make copy() return the waiting message.
        sim().advance(0.8);  // the plug-in carries it out
        ASSERT_FALSE(t.dispatchPending.get()) << c.why;
    }
    // Each case reached the plug-in once: none was lost and none was sent twice.
    EXPECT_EQ(plugin().copyCommands().size(), std::size(cases));
}

// Two flags cover a request. initiating ends by time, 0.6 s after the request; dispatchPending
// ends when the plug-in's record names the request's nonce. While either is set, another copy is
// refused.
TEST_F(TrackedEditsCopyTest, OneRequestAtATimeUntilThePluginAnswers) {
    noExclusions();
    auto& t = tracked();
    ASSERT_EQ(copy(), "sent");
    EXPECT_TRUE(t.dispatchPending.get());
    EXPECT_TRUE(t.initiating.get());
    EXPECT_TRUE(SyncClickFeedback::shared().active());
    const std::string first = read("Kestrune.tracked-request");
    // Twelve characters: the eleven of the version mark and the line break that ends it.
    EXPECT_EQ(first.substr(0, 12), "dispatch-v1\n");
    sim().advance(0.2);
    EXPECT_EQ(copy(), EditsService::kWaitMessage);
    EXPECT_TRUE(plugin().copyInProgress()) << "the plug-in took it up";
    // 0.2 + 0.45 = 0.65 s since the request, just past the 0.6 s.
    sim().advance(0.45);
    EXPECT_FALSE(t.initiating.get()) << "0.6 s after the request";
    EXPECT_FALSE(t.dispatchPending.get()) << "the fresh record names the nonce as completed";
    ASSERT_EQ(copy(), "sent");
    // The same copy was asked for twice, yet the files differ. Without that, an answer to the
    // first request could be taken for an answer to the second.
    EXPECT_NE(read("Kestrune.tracked-request"), first);
    sim().advance(0.8);

    // A rejected copy has to free the slot just as a completed one does, or one refusal by the
    // plug-in would block the copies after it.
    plugin().tracking().copyAnswer = CopyAnswer::reject;
    ASSERT_EQ(copy(true), "sent");
    sim().advance(0.8);
    EXPECT_FALSE(t.dispatchPending.get()) << "a rejection answers too";
    // Two copies carried out and one rejected; the attempt refused in between sent nothing and so
    // has no nonce.
    EXPECT_EQ(plugin().answeredNonces().size(), 3u);
}

TEST_F(TrackedEditsCopyTest, ARequestTheRestartedLightroomNeverSawIsDropped) {
    noExclusions();
    // With this setting no answer arrives. The request is still pending after one second, so its
    // release 0.1 s after the quit comes from Lightroom closing and not from a time limit.
    plugin().tracking().copyAnswer = CopyAnswer::never;
    auto& t = tracked();
    ASSERT_EQ(copy(), "sent");
    sim().advance(1);
    ASSERT_TRUE(t.dispatchPending.get());
    lightroom().quit();
    sim().advance(0.1);
    EXPECT_FALSE(t.dispatchPending.get());
}

TEST_F(TrackedEditsCopyTest, ARequestNeverTakenUpIsGivenUpAfterFifteenSeconds) {
    noExclusions();
    // Here the plug-in does not even take the request up, unlike with CopyAnswer::never, where it
    // takes it up and then does not finish.
    plugin().tracking().copyAnswer = CopyAnswer::ignore;
    auto& t = tracked();
    ASSERT_EQ(copy(), "sent");
    // At 14.8 s the slot is still held, and the refused attempt does not start the time again: 0.3
    // s later, at 15.1 s, the request is released.
    sim().advance(14.8);
    EXPECT_EQ(copy(), EditsService::kWaitMessage);
    sim().advance(0.3);
    EXPECT_FALSE(t.dispatchPending.get());
    EXPECT_TRUE(sim().logged("copy request released: the plug-in did not take it up within 15 s"));
    EXPECT_EQ(copy(), "sent") << "the next copy may go";
}

TEST_F(TrackedEditsCopyTest, ARequestTakenUpByAPluginThatFallsSilentIsGivenUpAndTheRecoveryRuns) {
    noExclusions();
    plugin().tracking().copyAnswer = CopyAnswer::never;
    auto& t = tracked();
    ASSERT_EQ(copy(), "sent");
    // Longer than the 15 s allowed for a request that is not taken up. That limit no longer
    // applies once the plug-in has the request; from then on its heartbeat decides.
    sim().advance(20);
    EXPECT_TRUE(t.dispatchPending.get()) << "taken up by a live plug-in: a long copy may go on";
    // Stops the record that carries the heartbeat. The 15 s now count from the last beat and not
    // from the request.
    plugin().switches(Plugin::Record::state).silent = true;
    sim().advance(15.2);
    EXPECT_FALSE(t.dispatchPending.get());
    // The age is logged to a tenth of a second and depends on when the last beat fell before the
    // silence, so two values are accepted.
    EXPECT_TRUE(sim().logged("copy request released: the plug-in's heartbeat is 15.1 s old") ||
                sim().logged("copy request released: the plug-in's heartbeat is 15.2 s old"));
    // The list holds this one command, so no recovery was started during the 20 s in which the
    // copy was pending.
    EXPECT_EQ(plugin().commands(), std::vector<std::string>{"sync:tracked:start"}) << "recovery no longer waits for the copy";
}

TEST_F(TrackedEditsCopyTest, ExclusionsBeyondTheFixedGroupsNeedThePluginToKnowThem) {
    using Schema = SimulatedLightroomPlugin::Tracking::Schema;
    noExclusions();
    defaults().set("syncExclusionOptions", "grain");
    auto& t = tracked();
    analytics.run();
    // A plug-in that names no schema, an older one, or the schema with a line break after it is
    // not taken to understand the id "grain". Sending it anyway could copy a setting that the user
    // excluded.
    for (Schema schema : {Schema::missing, Schema::older, Schema::trailingBreak}) {
        plugin().tracking().schema = schema;
        sim().advance(0.2);
        // "nothing written" means that blockedCopyReason had no objection and the refusal came
        // from sync() itself, which also shows the hint and reports a blocked result.
        EXPECT_EQ(copy(), "nothing written");
        EXPECT_EQ(hint(), EditsService::kRestartForExclusionsHint);
        EXPECT_FALSE(t.dispatchPending.get());
        EXPECT_EQ(analytics.service().state().queue().back().name, AnalyticsName::syncResult);
        EXPECT_EQ(analytics.service().state().queue().back().outcome, AnalyticsOutcome::blocked);
    }
    // The exclusion is unchanged, so the schema alone decides that the copy may now go.
    plugin().tracking().schema = Schema::current;
    sim().advance(0.2);
    EXPECT_EQ(copy(), "sent");
}

TEST_F(TrackedEditsCopyTest, AllSettingsNeedOneGroupLeftToCopy) {
    std::string others;
    for (const auto& root : SyncExclusionCatalog::shared().roots()) {
        // These four are left out because they travel in fields of their own: the first three
        // through their switches, and the masks through the argument of copy().
        if (root.id == "transform" || root.id == "crop" || root.id == "remove" || root.id == "masks") continue;
        others += (others.empty() ? "" : ",") + root.id;
    }
    ASSERT_FALSE(others.empty());
    defaults().setMany({{"syncExclusionOptions", others}, {"syncExcludeTransform", true}, {"syncExcludeCrop", true},
                        {"syncExcludeRetouch", true}});
    tracked();
    // The two calls differ in the masks alone. With them excluded as well nothing would remain to
    // copy, so the request is refused with a hint; with them kept, one group is enough.
    EXPECT_EQ(copy(true, true), "nothing written") << "every group, masks through Shift";
    EXPECT_EQ(hint(), EditsService::kAllExcludedHint);
    EXPECT_EQ(copy(true, false), "sent") << "the masks are left to copy";
    // The first 16 characters end after the fourth field: three switches on and masks kept. The
    // ids behind it come from the catalog and are not repeated here.
    EXPECT_EQ(requestedCommand().substr(0, 16), "syncAll|1|1|1|0|");
}

TEST_F(TrackedEditsCopyTest, AFailedWriteFreesTheSlotAndSaysWhy) {
    noExclusions();
    auto& t = tracked();
    // A directory takes the place of the request file, so that writing the file fails.
    std::filesystem::remove(exchange() / "Kestrune.tracked-request");
    std::filesystem::create_directory(exchange() / "Kestrune.tracked-request");
    // Called directly, because copy() would first read the request as a file.
    t.sync(false, false);
    EXPECT_FALSE(t.dispatchPending.get());
    // Both the flag and the dispatch record have to be cleared. No request reached the plug-in, so
    // no answer would come to release them.
    EXPECT_TRUE(t.syncDispatch.isEmpty());
    EXPECT_EQ(t.error.get(), "The file \u201cKestrune.tracked-request\u201d couldn\u2019t be saved in the folder \u201cLightroom\u201d.");
    t.command("validate:T");
    EXPECT_EQ(t.error.get(), "The file \u201cKestrune.tracked-request\u201d couldn\u2019t be saved in the folder \u201cLightroom\u201d.");
}

TEST_F(TrackedEditsCopyTest, ARefusalFromTheKeyboardLeavesOnlyTheAnalyticsTrace) {
    auto& t = tracked();
    // One selected photo is too few for a copy. The service needs a moment to read the new count,
    // and analytics starts after that, so the queue holds the events of this attempt.
    plugin().setSelectedCount(1);
    sim().advance(0.2);
    analytics.run();
    // Goes past copy(), which would stop at the reason for the refusal and not reach sync(). An
    // attempt and a blocked result are queued, but no hint appears and no request file is written,
    // unlike the refusal over unknown exclusions above.
    t.sync(false, false);
    using Record = testing::AnalyticsBench::Milestone;
    EXPECT_EQ(analytics.queued({AnalyticsName::syncAttempted, AnalyticsName::syncResult}),
              (std::vector<Record>{{AnalyticsName::syncAttempted, AnalyticsAction::recordedSync, AnalyticsOutcome::started},
                                   {AnalyticsName::syncResult, AnalyticsAction::recordedSync, AnalyticsOutcome::blocked}}));
    EXPECT_EQ(hint(), "");
    EXPECT_FALSE(exists("Kestrune.tracked-request"));
}

TEST_F(TrackedEditsCopyTest, TheKeyboardsThreeCopyActionsReachTheCopy) {
    noExclusions();
    auto& t = tracked();
    KeyboardActionController::Operations operations;
    // The checks for the front application and the input focus are replaced, so that the
    // controller takes Lightroom to be in front and ready for a shortcut.
    operations.foreground = [this]() -> std::optional<int> { return lightroom().pid(); };
    operations.focus = [](int) { return LightroomInputFocus::State::allowed; };
    auto engine = KeyboardActionController::make(defaults(), false, operations);
    // Each action id with the command it has to produce. The first two differ in the masks field
    // alone; the third changes the verb.
    const std::pair<const char*, const char*> actions[] = {
        {"recordedSync", "sync|0|0|0"}, {"recordedNoMasks", "sync|0|0|0|1"}, {"allSync", "syncAll|0|0|0"}};
    for (const auto& [action, command] : actions) {
        KeyboardCommand keyCommand;
        keyCommand.id = action;
        engine->runAction(keyCommand, lightroom().pid(), nullptr, &t);
        EXPECT_EQ(requestedCommand(), command) << action;
        // Lets the plug-in finish, because the next action would be refused while this copy is in
        // flight and the file would still hold the earlier command.
        sim().advance(0.8);
    }
}

}  // namespace
}  // namespace kestrune
