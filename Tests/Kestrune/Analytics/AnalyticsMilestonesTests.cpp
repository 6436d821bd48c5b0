/*
 * Feeds the analytics service what the application reports to it, namely setup page visibility,
 * connection snapshots, user actions and sync dispatches, and checks the events that reach its
 * queue. The first fixture remembers a position in the queue, so a test compares only what was
 * queued after it. The second adds dispatch texts and the files of the plug-in's exchange folder,
 * which the service looks at on its ticks to decide how a pending sync ended. Time moves only
 * through `sim().advance`, which makes durations and deadlines exact.
 */
#include "Kestrune/Analytics/AnalyticsService.hpp"

#include "AnalyticsServiceTest.hpp"
#include "Kestrune/App/ShellFixtures.hpp"

#include <algorithm>
#include <cctype>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;

// Leaves the service's queue untouched and reads a slice of it. The slice is right as long as
// events are only appended: the mark is a position, not an event.
class AnalyticsMilestonesTest : public testing::AnalyticsServiceTest {
protected:
    // Runs analytics and forgets the opening events, so that each test sees only its own.
    AnalyticsService& running() {
        // The order matters: `run` queues the opening events, and the mark is then set behind
        // them.
        bench.run();
        dropQueued();
        return service();
    }
    // Later reads see only events queued from now on.
    void dropQueued() { mark_ = service().state().queue().size(); }
    // Returns copies, so a test can keep the result while the service goes on queueing.
    std::vector<AnalyticsEvent> events() {
        const auto& queue = service().state().queue();
        // If the queue has become shorter than the mark, the smaller value is used and the range
        // is empty. With a mark of 3 and an empty queue this starts at 0, which is the end,
        // instead of past it.
        return std::vector<AnalyticsEvent>(queue.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, queue.size())), queue.end());
    }
    std::size_t mark_ = 0;
    // The issue is not stored in a snapshot but derived from its fields, so this starts from a
    // ready one and spoils the fields that lead to the issue wanted.
    static ConnectionSnapshot snapshot(Issue issue, bool granted, bool answering) {
        ConnectionSnapshot s = testing::readySnapshot();
        s.accessibilityGranted = granted;
        s.heartbeatFresh = answering;
        // Waiting for the plug-in forces a stale heartbeat whatever `answering` says. For issues
        // without a case of their own the two flags alone decide, so the caller must pass flags
        // that fit.
        switch (issue) {
        case Issue::pluginMissing:
            s.pluginInstalled = false;
            s.pluginVersion.reset();
            break;
        case Issue::waitingForPlugin: s.heartbeatFresh = false; break;
        default: break;
        }
        return s;
    }
    // Holds the raw strings instead of the enumerators, so the expectations also pin the names
    // that are stored and sent.
    struct Queued {
        std::string name;
        std::string step;
        bool operator==(const Queued&) const = default;
    };
    std::vector<Queued> queued() {
        std::vector<Queued> found;
        for (const auto& event : events()) {
            found.push_back({std::string(rawValue(event.name)), std::string(rawValue(event.step))});
        }
        return found;
    }
};

TEST_F(AnalyticsMilestonesTest, TheSetupPageIsReportedOnceOpenAndOnceClosedWithItsTime) {
    running();
    // Every call is made twice. The second one changes nothing and must queue nothing, which is
    // why exactly two events are expected below.
    service().setSetupVisible(true);
    service().setSetupVisible(true);
    sim().advance(42);
    service().setSetupVisible(false);
    service().setSetupVisible(false);
    std::vector<AnalyticsEvent> setup;
    for (const auto& event : events()) {
        if (event.name == AnalyticsName::setupOpened || event.name == AnalyticsName::setupClosed) setup.push_back(event);
    }
    ASSERT_EQ(setup.size(), 2u);
    EXPECT_EQ(setup[0].name, AnalyticsName::setupOpened);
    EXPECT_FALSE(setup[0].durationSeconds);
    EXPECT_EQ(setup[1].name, AnalyticsName::setupClosed);
    EXPECT_EQ(setup[1].durationSeconds, 42);
}

TEST_F(AnalyticsMilestonesTest, ConsentGivenWhileSetupIsVisibleTimesTheSetupFromTheConsent) {
    // Only the configuration is in place here; consent is still missing when the service starts
    // and the page opens.
    bench.installConfiguration();
    service().start();
    service().setSetupVisible(true);
    sim().advance(100);
    bench.allow(true);
    // Lets the service notice the changed user default; nothing calls it directly.
    sim().settle();
    // Index 2, because the events for analytics started and application opened come first.
    EXPECT_EQ(bench.queuedNames()[2], "kestrune_setup_opened");
    sim().advance(7);
    service().setSetupVisible(false);
    EXPECT_EQ(service().state().queue().back().name, AnalyticsName::setupClosed);
    // The page was visible for 107 seconds, but the 100 before consent must not be reported.
    EXPECT_EQ(service().state().queue().back().durationSeconds, 7);
}

TEST_F(AnalyticsMilestonesTest, SnapshotsBecomeStepsAndOnceMilestonesInOrder) {
    running();
    service().observe(snapshot(Issue::pluginMissing, true, false));
    // Guards the helper: if the fields no longer led to this issue, the expected list below would
    // be testing something else.
    ASSERT_EQ(service().snapshot()->issue(), Issue::pluginMissing);
    service().observe(snapshot(Issue::waitingForPlugin, true, false));
    ASSERT_EQ(service().snapshot()->issue(), Issue::waitingForPlugin);
    service().observe(snapshot(Issue::ready, true, true));
    // The first snapshot gives two events, the step and the grant. The second gives only its step,
    // as the grant was already reported. The third gives the step, the connection and the
    // completion. Each milestone carries the step of the snapshot that caused it, which is why the
    // grant is listed with `pluginMissing`.
    const std::vector<Queued> expected = {
        {"kestrune_setup_step_changed", "pluginMissing"},   {"kestrune_accessibility_granted", "pluginMissing"},
        {"kestrune_setup_step_changed", "waitingForPlugin"}, {"kestrune_setup_step_changed", "ready"},
        {"kestrune_plugin_connected", "ready"},              {"kestrune_setup_completed", "ready"},
    };
    EXPECT_EQ(queued(), expected);
    service().observe(snapshot(Issue::ready, true, true));
    service().observe(snapshot(Issue::ready, true, true));
    EXPECT_EQ(queued(), expected) << "the same snapshot again queues nothing";
}

TEST_F(AnalyticsMilestonesTest, AccessibilityWithoutThePluginIsGrantedOnceAndNotCompleted) {
    running();
    service().observe(snapshot(Issue::pluginMissing, true, false));
    service().observe(snapshot(Issue::pluginMissing, true, false));
    EXPECT_EQ(queued(), (std::vector<Queued>{{"kestrune_setup_step_changed", "pluginMissing"},
                                             {"kestrune_accessibility_granted", "pluginMissing"}}));
}

TEST_F(AnalyticsMilestonesTest, WhileAnalyticsIsOffObservingKeepsNothingAndActionsQueueNothing) {
    bench.installConfiguration();
    service().start();
    // A ready snapshot would give several events if analytics were on, so an empty queue below
    // means something.
    service().observe(testing::readySnapshot());
    EXPECT_FALSE(service().snapshot());
    service().action(AnalyticsName::helpOpened, AnalyticsAction::guide, AnalyticsOutcome::none);
    service().setSetupVisible(true);
    EXPECT_TRUE(service().state().queue().empty());
    EXPECT_TRUE(service().setupVisible()) << "the page's visibility is followed all the same";
    EXPECT_FALSE(std::filesystem::exists(bench.stateFile()));
}

TEST_F(AnalyticsMilestonesTest, ActionsAreQueuedWithTheLastStep) {
    running();
    service().observe(snapshot(Issue::waitingForPlugin, true, false));
    // Hides the step and grant events from `events()`; the service itself still remembers the
    // step, which the actions must carry.
    dropQueued();
    service().action(AnalyticsName::helpOpened, AnalyticsAction::report, AnalyticsOutcome::none);
    service().action(AnalyticsName::helpOpened, AnalyticsAction::report, AnalyticsOutcome::none);
    ASSERT_EQ(events().size(), 2u) << "actions are not once events";
    // A copy is needed: `events()` returns a temporary vector, and a reference to its element
    // would dangle after this statement.
    const AnalyticsEvent event = events()[0];
    EXPECT_EQ(event.action, AnalyticsAction::report);
    EXPECT_EQ(event.step, AnalyticsStep::waitingForPlugin);
    EXPECT_FALSE(event.durationSeconds);
}

// Sync outcomes: a dispatch written by the tracked-edits service and the plug-in's files.
class AnalyticsSyncTest : public AnalyticsMilestonesTest {
protected:
    // The dispatch, the generation file and the result must all carry the same generation for a
    // result to count, so they share this one.
    const std::string generation = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
    // Four parts separated by line breaks: the format, the request id, the generation and the
    // operations. The request id is what a result must name again.
    std::string dispatch(const std::string& id) { return "dispatch-v1\n" + id + "\n" + generation + "\nsync|0|0|0|1"; }
    // Creates the exchange folder, which `writeResult` does not, so a case that needs both files
    // writes the generation first.
    void writeGeneration(const std::string& text) {
        Files::createDirectory(sim().home().pluginExchange());
        ASSERT_TRUE(Files::writeAtomically(sim().home().pluginExchange() / "Kestrune.tracked-generation", text));
    }
    void writeResult(const std::string& text) {
        ASSERT_TRUE(Files::writeAtomically(sim().home().pluginExchange() / "Kestrune.tracked-analytics-sync-result", text));
    }
    // The time is the simulated clock at the moment of the call, in whole seconds, so a result has
    // to be built when its file is written and not ahead of time.
    std::string result(const std::string& id, const std::string& word = "completed") {
        return "v1\n" + generation + "\n" + id + "\n" + std::to_string(static_cast<long long>(sim().clock().now())) + "\n" +
               word + "\n2";
    }
    // The sync results queued: outcome, action and duration.
    struct Result {
        AnalyticsOutcome outcome;
        AnalyticsAction action;
        std::optional<std::int64_t> duration;
        bool operator==(const Result&) const = default;
    };
    std::vector<Result> results() {
        std::vector<Result> found;
        for (const auto& event : events()) {
            if (event.name == AnalyticsName::syncResult) found.push_back({event.outcome, event.action, event.durationSeconds});
        }
        return found;
    }
};

TEST_F(AnalyticsSyncTest, OnlyADispatchWithARequestIdAndAGenerationBecomesPending) {
    running();
    const std::string id = Uuid::random().string();
    // Each text breaks one rule: the fourth part is missing, the format is unknown, the request id
    // is no UUID, the generation is no UUID, or there is nothing at all.
    const std::string texts[] = {
        "dispatch-v1\n" + id + "\n" + generation,
        "dispatch-v2\n" + id + "\n" + generation + "\nsync",
        "dispatch-v1\nrequest\n" + generation + "\nsync",
        "dispatch-v1\n" + id + "\ngeneration\nsync",
        "",
    };
    for (const auto& text : texts) {
        service().syncStarted(text, false);
        EXPECT_FALSE(service().hasPendingSync()) << text;
    }
    EXPECT_TRUE(events().empty());
    // The flag selects the action reported: true gives `allSync`, false gives `recordedSync`.
    service().syncStarted(dispatch(id), true);
    EXPECT_TRUE(service().hasPendingSync());
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].name, AnalyticsName::syncStarted);
    EXPECT_EQ(events()[0].outcome, AnalyticsOutcome::started);
    EXPECT_EQ(events()[0].action, AnalyticsAction::allSync);
    // A bad text later leaves the pending sync as it is.
    service().syncStarted("dispatch-v1\n" + id, false);
    EXPECT_TRUE(service().hasPendingSync());
}

TEST_F(AnalyticsSyncTest, ANewerDispatchEndsThePendingOneUnconfirmedWithItsTime) {
    running();
    // Without a matching generation file the ticks within the next 5 seconds would already end the
    // first sync as unconfirmed, and the second dispatch would find nothing to replace.
    writeGeneration(generation);
    service().syncStarted(dispatch(Uuid::random().string()), false);
    sim().advance(5);
    service().syncStarted(dispatch(Uuid::random().string()), true);
    // The result describes the replaced sync: its own action, `recordedSync`, and the 5 seconds it
    // was pending, not the action of the newer dispatch.
    EXPECT_EQ(results(), (std::vector<Result>{{AnalyticsOutcome::unconfirmed, AnalyticsAction::recordedSync, 5}}));
    EXPECT_TRUE(service().hasPendingSync());
    EXPECT_EQ(service().state().queue().back().name, AnalyticsName::syncStarted);
    EXPECT_EQ(service().state().queue().back().action, AnalyticsAction::allSync);
}

TEST_F(AnalyticsSyncTest, ThePluginsResultEndsTheSyncAndAnythingElseWaitsUntil125Seconds) {
    const std::string id = Uuid::random().string();
    // The request id is compared as a UUID, so the plug-in may write it in lower case.
    std::string lower = id;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Case {
        const char* name;
        std::function<void()> files;
        std::optional<AnalyticsOutcome> soon;  // the result at the next tick, if any
    };
    // A missing or different generation ends the sync at the next tick, because no result for it
    // can be expected any more. With the right generation, a result that is absent, foreign or
    // unreadable only means waiting on. The lambdas run after the dispatch, so `result` takes the
    // time from then.
    const Case cases[] = {
        {"completed", [&] { writeGeneration(generation); writeResult(result(id)); }, AnalyticsOutcome::succeeded},
        {"partial, operation in lower case", [&] { writeGeneration(generation + "\n"); writeResult(result(lower, "partial")); }, AnalyticsOutcome::partial},
        {"another generation", [&] { writeGeneration(Uuid::random().string()); }, AnalyticsOutcome::unconfirmed},
        {"no generation file", [] {}, AnalyticsOutcome::unconfirmed},
        {"no result", [&] { writeGeneration(generation); }, std::nullopt},
        {"another operation", [&] { writeGeneration(generation); writeResult(result(Uuid::random().string())); }, std::nullopt},
        {"oversized", [&] { writeGeneration(generation); writeResult(result(id) + std::string(600, '0')); }, std::nullopt},
        {"not UTF-8", [&] { writeGeneration(generation); writeResult(result(id) + "\xff"); }, std::nullopt},
    };
    running();
    for (const auto& c : cases) {
        // The overload with an error code does not throw when a file, or in the first round
        // perhaps the folder, is not there.
        std::error_code error;
        for (const char* name : {"Kestrune.tracked-generation", "Kestrune.tracked-analytics-sync-result"}) {
            std::filesystem::remove(sim().home().pluginExchange() / name, error);
        }
        dropQueued();
        // Each case has to leave no sync pending, or this dispatch would queue an unconfirmed
        // result for the previous one and spoil the count.
        service().syncStarted(dispatch(id), false);
        c.files();
        sim().advance(2);
        if (c.soon) {
            ASSERT_EQ(results().size(), 1u) << c.name;
            // Two seconds pass between the dispatch and the tick that reads the files, hence the
            // duration of 2.
            EXPECT_EQ(results()[0], (Result{*c.soon, AnalyticsAction::recordedSync, 2})) << c.name;
            EXPECT_FALSE(service().hasPendingSync()) << c.name;
            continue;
        }
        sim().advance(122);  // 124 s after the dispatch
        EXPECT_TRUE(results().empty()) << c.name;
        EXPECT_TRUE(service().hasPendingSync()) << c.name;
        sim().advance(2);  // the first tick after 125 s
        // The duration is the age at the tick that noticed the deadline, 2 + 122 + 2 = 126, and
        // not the limit of 125.
        EXPECT_EQ(results(), (std::vector<Result>{{AnalyticsOutcome::unconfirmed, AnalyticsAction::recordedSync, 126}})) << c.name;
        EXPECT_FALSE(service().hasPendingSync()) << c.name;
    }
}

TEST_F(AnalyticsSyncTest, OffOrUnconfiguredNothingBecomesPending) {
    bench.installConfiguration();
    service().start();
    service().syncStarted(dispatch(Uuid::random().string()), false);
    EXPECT_FALSE(service().hasPendingSync());
    // The same kind of dispatch is accepted once consent is there, which shows that the refusal
    // above came from the missing consent and not from the text.
    bench.allow(true);
    sim().settle();
    service().syncStarted(dispatch(Uuid::random().string()), false);
    EXPECT_TRUE(service().hasPendingSync());
    bench.allow(false);
    sim().settle();
    EXPECT_FALSE(service().hasPendingSync()) << "going off forgets it without an event";
}

}  // namespace
}  // namespace kestrune
