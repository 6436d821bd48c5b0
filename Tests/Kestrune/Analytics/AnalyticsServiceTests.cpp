/*
 * Runs the analytics service from its stored consent and configuration through the state file to
 * the batches handed to a scripted HTTPS client. Consent, configuration and any old state are put
 * in place before `start`, which loads the state, continues or replaces its flow and queues the
 * opening events; ticks two seconds apart then do the uploads and the renewal of the flow. Two
 * clocks matter: a flow's age follows the wall clock, which tests set at will, while the waits
 * between uploads follow the uptime. Tests with a table of starting states build a fresh platform
 * for each case, so that files, defaults and log lines do not carry over.
 */
#include "Kestrune/Analytics/AnalyticsService.hpp"

#include "AnalyticsServiceTest.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Platform/ApplicationHost.hpp"

#include <sys/stat.h>

namespace kestrune {
namespace {

using nlohmann::json;
using testing::AnalyticsBench;

// Adds nothing to the shared fixture; it gives the tests below a fixture class in this namespace.
class AnalyticsServiceTest : public testing::AnalyticsServiceTest {};

// What a new flow queues, in this order, while the setup page is hidden and no plug-in is
// connected. A visible page or a ready connection adds further events between and after these.
const std::vector<std::string> kOpening = {"kestrune_analytics_started", "kestrune_app_opened",
                                           "kestrune_setup_step_changed"};

TEST_F(AnalyticsServiceTest, WithoutAValidConfigurationNothingIsRecordedWrittenOrSent) {
    struct Case {
        const char* name;
        std::optional<std::string> resource;
    };
    const std::string valid = AnalyticsConfiguration{1, AnalyticsBench::kToken, AnalyticsBench::kOrigin}.encoded();
    // The padded text is still valid JSON with a valid token and origin, as trailing spaces are
    // allowed, so only its length of 1025 bytes can be the reason for refusing it.
    const Case cases[] = {
        {"no resource", std::nullopt},
        {"1025 bytes", valid + std::string(1025 - valid.size(), ' ')},
        {"the vendor's own origin", AnalyticsConfiguration{1, AnalyticsBench::kToken, "https://eu.i.posthog.com"}.encoded()},
        {"not JSON", "schema=1"},
        {"a short token", AnalyticsConfiguration{1, "phc_short", AnalyticsBench::kOrigin}.encoded()},
    };
    for (const auto& c : cases) {
        SimulatedPlatform fresh;
        AnalyticsBench bench(fresh);
        bench.allow(true);
        // The case without a resource must skip the call: `installConfiguration` with none writes
        // a valid one.
        if (c.resource) bench.installConfiguration(*c.resource);
        Files::createDirectory(bench.stateFile().parent_path(), 0700);
        // Leaves a queue from an earlier run, so that the deletion checked below has something to
        // delete.
        Files::writeAtomically(bench.stateFile(), storedFlow(fresh.clock().now() - 10));
        auto& service = bench.service();
        service.start();
        // Consent and configuration are separate conditions: the user's answer stays in force
        // although nothing can be sent.
        EXPECT_TRUE(service.enabled.get()) << c.name;
        EXPECT_FALSE(service.configured()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(bench.stateFile())) << c.name << ": an old queue is deleted";
        // From here every way of recording is tried, with inputs that would queue events if the
        // service were configured.
        service.setSetupVisible(true);
        service.observe(testing::readySnapshot());
        service.action(AnalyticsName::helpOpened, AnalyticsAction::guide, AnalyticsOutcome::none);
        service.syncStarted("dispatch-v1\n" + Uuid::random().string() + "\n" + Uuid::random().string() + "\nsync", false);
        // Long enough for several ticks, so an upload or a late write would show.
        fresh.advance(10);
        EXPECT_TRUE(service.state().queue().empty()) << c.name;
        EXPECT_FALSE(service.hasPendingSync()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(bench.stateFile())) << c.name;
        EXPECT_TRUE(fresh.scriptedHttps()->requests().empty()) << c.name;
        EXPECT_TRUE(fresh.logged("Usage analytics ready; configured: false; consent: true")) << c.name;
    }
}

TEST_F(AnalyticsServiceTest, ConsentGivenWhileSetupIsVisibleQueuesTheOpeningMilestonesAndTheNextTickSendsThemAsOneBatch) {
    // Lightroom and the plug-in have to be ready before consent is given, since the milestones
    // below are taken from the connection found at that moment.
    connect();
    ASSERT_EQ(ConnectionDiagnostics::capture().issue(), ConnectionSnapshot::Issue::ready);
    bench.installConfiguration();
    acceptEverything();
    service().start();
    service().setSetupVisible(true);
    EXPECT_TRUE(service().state().queue().empty()) << "nothing before consent";
    EXPECT_FALSE(service().consentDecided.get());

    bench.allow(true);
    // Applies the stored answer at once, without waiting for the service to notice the changed
    // default.
    service().applyPreference();
    EXPECT_TRUE(service().consentDecided.get());
    EXPECT_EQ(service().state().cohort(), AnalyticsCohort::firstObserved);
    // Seven events come from one moment: the page that was already visible and the connection that
    // was already ready are reported as milestones of the new flow, with the setup page ahead of
    // the step.
    EXPECT_EQ(bench.queuedNames(),
              (std::vector<std::string>{"kestrune_analytics_started", "kestrune_app_opened", "kestrune_setup_opened",
                                        "kestrune_setup_step_changed", "kestrune_accessibility_granted",
                                        "kestrune_plugin_connected", "kestrune_setup_completed"}));
    EXPECT_EQ(service().state().queue()[3].step, AnalyticsStep::ready);
    const AnalyticsEvent& first = service().state().queue()[0];
    EXPECT_EQ(first.environment.pluginVersion, service().snapshot()->pluginVersion);
    EXPECT_EQ(first.environment.lightroomVersion, "14.1");
    EXPECT_EQ(first.session, service().sessionID());
    // The file already holds the events before any tick, so a run that ends now would not lose
    // them.
    EXPECT_EQ(bench.readState()["queue"].size(), 7u);

    service().applyPreference();
    EXPECT_EQ(service().state().queue().size(), 7u) << "the same preference again changes nothing";

    // Copied before the upload, because an accepted batch removes its events from the queue.
    const auto queued = bench.queuedNames();
    sim().advance(2);
    ASSERT_EQ(requests(), 1u);
    EXPECT_EQ(batchNames(0), queued);
    EXPECT_EQ(https().requests()[0].url, std::string(AnalyticsBench::kOrigin) + "/batch/");
    EXPECT_EQ(json::parse(https().requests()[0].body)["api_key"], AnalyticsBench::kToken);
    sim().advance(1);
    EXPECT_TRUE(service().state().queue().empty());
    EXPECT_TRUE(bench.readState()["queue"].empty());
    EXPECT_TRUE(sim().logged("Product analytics batch accepted"));
    // The token belongs in the request body only and must not reach the log.
    for (const auto& line : loggedAnalytics()) EXPECT_EQ(line.find(AnalyticsBench::kToken), std::string::npos) << line;
}

TEST_F(AnalyticsServiceTest, TheStoreIsOwnerOnlyAndWithdrawingConsentCancelsTheUploadAndDeletesIt) {
    bench.run();
    EXPECT_EQ(bench.queuedNames(), kOpening);
    struct stat info {};
    ASSERT_EQ(::stat(bench.stateFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(bench.stateFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A copy, because withdrawing consent clears the flow in the state.
    const Uuid flow = *service().state().flow();

    // The answer takes 5 seconds, so the upload started by the tick at 2 seconds is still running
    // when consent is withdrawn.
    https().enqueue(ScriptedHttpsClient::reply(200, R"({"status":"Ok"})", 5));
    sim().advance(2);
    ASSERT_TRUE(service().uploading());
    bench.allow(false);  // as the settings card stores it; the service follows the user defaults
    sim().settle();
    EXPECT_FALSE(service().enabled.get());
    EXPECT_FALSE(service().uploading());
    EXPECT_EQ(https().cancellations(), 1);
    EXPECT_FALSE(service().state().flow());
    EXPECT_FALSE(std::filesystem::exists(bench.stateFile()));
    // Passes both the time at which the answer was due and several ticks: no answer may revive the
    // state and no tick may send again.
    sim().advance(10);
    EXPECT_EQ(requests(), 1u);

    bench.allow(true);
    sim().settle();
    ASSERT_TRUE(service().state().flow());
    EXPECT_NE(*service().state().flow(), flow) << "a later consent starts a new flow";
    EXPECT_EQ(bench.queuedNames(), kOpening);
}

TEST_F(AnalyticsServiceTest, AStoredFlowContinuesForThirtyDaysAndIsThenReplacedAtLaunch) {
    // Shared by all cases: each fresh clock is set to it, so the ages below are exact.
    const double now = sim().clock().now();
    struct Case {
        const char* name;
        double created;
        bool kept;
    };
    const Case cases[] = {
        {"10 days old", now - 10 * 86400, true},
        {"31 days old", now - 31 * 86400, false},
        {"a day ahead (the clock was set back)", now + 86400, false},
    };
    for (const auto& c : cases) {
        SimulatedPlatform fresh;
        fresh.clock().setNow(now);
        AnalyticsBench bench(fresh);
        bench.allow(true);
        bench.installConfiguration();
        Files::createDirectory(bench.stateFile().parent_path(), 0700);
        // The event is a minute old in every case, which leaves the creation time of the flow as
        // the only thing that differs.
        const std::string stored = storedFlow(c.created, 1, now - 60);
        Files::writeAtomically(bench.stateFile(), stored);
        // Ids are random, so the expected flow and event id are read back from the stored text.
        const auto old = AnalyticsState::decode(stored);
        bench.service().start();
        const auto& state = bench.service().state();
        EXPECT_EQ(state.flow() == old->flow(), c.kept) << c.name;
        if (c.kept) {
            // The stored event stays first; the opening milestones follow it in the same flow.
            EXPECT_EQ(state.queue().front().id, old->queue().front().id) << c.name;
            EXPECT_EQ(bench.queuedNames(), (std::vector<std::string>{"kestrune_help_opened", kOpening[0], kOpening[1],
                                                                     kOpening[2]}))
                << c.name;
            // A continued flow keeps the cohort it was stored with; a new one, below, gets its
            // cohort afresh.
            EXPECT_EQ(state.cohort(), AnalyticsCohort::previouslyConfigured) << c.name;
        } else {
            EXPECT_EQ(bench.queuedNames(), kOpening) << c.name;
            EXPECT_EQ(state.created(), now) << c.name;
            EXPECT_EQ(state.cohort(), AnalyticsCohort::firstObserved) << c.name;
        }
    }
}

TEST_F(AnalyticsServiceTest, AFlowIsRenewedByTheTickWhenItsTimeIsUpOrTheClockWentBack) {
    bench.run();
    // The second shift starts from the flow made in the first round and puts the clock two days
    // before its creation, a negative age.
    for (double shift : {30.0 * 86400, -2.0 * 86400}) {
        const Uuid flow = *service().state().flow();
        sim().clock().setNow(sim().clock().now() + shift);
        sim().advance(2);
        ASSERT_TRUE(service().state().flow());
        EXPECT_NE(*service().state().flow(), flow) << shift;
        // The new flow is created by the tick, at most 2 seconds ago, and so is dated by the
        // shifted clock and not by the old one.
        const double age = sim().clock().now() - *service().state().created();
        EXPECT_GE(age, 0) << shift;
        EXPECT_LE(age, 2) << shift;
        EXPECT_EQ(bench.queuedNames(), kOpening) << shift << ": the opening milestones again, for the new flow";
    }
}

TEST_F(AnalyticsServiceTest, UnusableStoresMeanTheEmptyStateWithoutALogLineAndAreOverwritten) {
    const std::string valid = storedFlow(sim().clock().now() - 60);
    // Well-formed JSON that lacks a single key; the whole state is rejected instead of the gap
    // being filled.
    json withoutCount = json::parse(valid);
    withoutCount.erase("quotaCount");
    // The first text is 512 × 1024 + 1 bytes long, the second breaks off in the middle of an
    // object.
    const std::string cases[] = {std::string(524289, ' '), "{\"queue\":", withoutCount.dump(), ""};
    for (const auto& text : cases) {
        SimulatedPlatform fresh;
        AnalyticsBench bench(fresh);
        bench.allow(true);
        bench.installConfiguration();
        Files::createDirectory(bench.stateFile().parent_path(), 0700);
        Files::writeAtomically(bench.stateFile(), text);
        bench.service().start();
        // Only the first 20 characters go into the message, as the longest text has over half a
        // million.
        EXPECT_EQ(bench.queuedNames(), kOpening) << text.substr(0, 20);
        EXPECT_EQ(bench.readState()["queue"].size(), 3u) << "the next write replaces it";
        for (const auto& record : fresh.logRecords()) {
            if (record.category != "UsageAnalytics") continue;
            // Searching backwards from position 0 can only match at the start, so this tests for a
            // prefix. Any other line of this category, such as a complaint about the store, fails.
            EXPECT_TRUE(record.message.rfind("Product milestone queued: ", 0) == 0 ||
                        record.message.rfind("Usage analytics ready", 0) == 0)
                << record.message;
        }
    }
}

TEST_F(AnalyticsServiceTest, AQueueDrainsTwentyEventsPerBatchTwoSecondsApart) {
    // The 22 stored events and the three opening ones make 25, more than one batch can take.
    storeState(storedFlow(sim().clock().now() - 60, 22));
    bench.allow(true);
    bench.installConfiguration();
    // Answers arrive half a second after the request, which separates the time of sending from the
    // time of the answer.
    https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(200, R"({"status":1})", 0.5); });
    service().start();
    ASSERT_EQ(service().state().queue().size(), 25u);
    // Kept to show that a batch is taken from the front of the queue, oldest event first.
    const auto oldest = service().state().queue().front().id;
    sim().advance(2);
    ASSERT_EQ(requests(), 1u);
    EXPECT_EQ(json::parse(https().requests()[0].body)["batch"].size(), 20u);
    EXPECT_EQ(json::parse(https().requests()[0].body)["batch"][0]["uuid"], oldest.string());
    sim().advance(1);
    EXPECT_EQ(service().state().queue().size(), 5u);
    // Sent at 2 s and answered at 2.5 s, so the next upload is allowed from 4.5 s; now it is 3 s,
    // which leaves 1.5.
    EXPECT_EQ(service().retryAfter() - sim().clock().uptime(), 1.5) << "2 s after the answer";
    // The tick at 4 s is still before 4.5 and must not send; the one at 6 s is the first that may.
    sim().advance(1);
    EXPECT_EQ(requests(), 1u);
    sim().advance(2);
    ASSERT_EQ(requests(), 2u);
    EXPECT_EQ(json::parse(https().requests()[1].body)["batch"].size(), 5u);
    sim().advance(1);
    EXPECT_TRUE(service().state().queue().empty());
}

TEST_F(AnalyticsServiceTest, FailedUploadsBackOffOnTheUptimeClockAndOneSuccessResets) {
    bench.run();
    https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(503, "", 0); });
    // Runs the ticks until the next request has been answered; false when none came within a day.
    auto nextAttempt = [&] {
        const std::size_t before = requests();
        // 43200 rounds of 2 seconds are one day, far more than the longest wait, so a service that
        // stopped trying ends the loop instead of hanging the test.
        for (int i = 0; i < 43200 && requests() == before; ++i) sim().advance(2);
        return requests() == before + 1;
    };
    std::vector<double> waits;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(nextAttempt()) << i;
        // The failure is answered without delay, so no uptime has passed since the wait was set
        // and the values can be compared exactly.
        waits.push_back(service().retryAfter() - sim().clock().uptime());
        // A wall clock set back meanwhile stalls nothing (it renews the flow, which keeps the wait).
        sim().clock().setNow(sim().clock().now() - 3600);
    }
    // The wait is 30 seconds doubled for each further failure: the seventh gives 30 × 64 = 1920,
    // and the eighth stays there.
    EXPECT_EQ(waits, (std::vector<double>{30, 60, 120, 240, 480, 960, 1920, 1920}));
    // Eight attempts failed, but the count stops at 7, where the longest wait is reached.
    EXPECT_EQ(service().failures(), 7);
    EXPECT_FALSE(service().state().queue().empty()) << "the events stay queued";
    acceptEverything();
    ASSERT_TRUE(nextAttempt());
    sim().advance(1);
    EXPECT_EQ(service().failures(), 0);
    EXPECT_TRUE(service().state().queue().empty());
}

TEST_F(AnalyticsServiceTest, TheAnswerForAReplacedFlowIsDropped) {
    bench.run();
    // Sent at 2 s and due at 5 s, which leaves room for a tick at 4 s to renew the flow in
    // between.
    https().enqueue(ScriptedHttpsClient::reply(200, R"({"status":"Ok"})", 3));
    sim().advance(2);
    ASSERT_TRUE(service().uploading());
    const Uuid first = *service().state().flow();
    sim().clock().setNow(sim().clock().now() + 31 * 86400);
    sim().advance(2);  // the tick renews the flow while the upload runs
    ASSERT_NE(*service().state().flow(), first);
    // Moves from 4 s to 5.5 s, just past the answer but before the tick at 6 s, so no new upload
    // hides the result.
    sim().advance(1.5);
    // A dropped answer must still end the upload, or the new flow's events could never be sent.
    EXPECT_FALSE(service().uploading());
    EXPECT_EQ(bench.queuedNames(), kOpening) << "the new flow's events were not removed";
    EXPECT_FALSE(sim().logged("Product analytics batch accepted"));
    acceptEverything();
    sim().advance(2);
    EXPECT_EQ(requests(), 2u);
    sim().advance(1);
    EXPECT_TRUE(service().state().queue().empty());
}

TEST_F(AnalyticsServiceTest, TerminationRecordsTheClosedSetupCancelsTheUploadAndKeepsTheQueue) {
    bench.run();
    service().setSetupVisible(true);
    // This request never gets an answer, so the upload is certain to be running when the
    // application terminates.
    https().enqueue(ScriptedHttpsClient::silence());
    sim().advance(2);
    ASSERT_TRUE(service().uploading());
    sim().advance(7);
    sim().platform().notifications.post(kApplicationWillTerminateNotification);
    sim().settle();
    EXPECT_FALSE(service().uploading());
    EXPECT_EQ(https().cancellations(), 1);
    // Read from the file and not from the service: this is what the next run will find. The five
    // are the three opening events, the opened setup page and its closing.
    auto stored = bench.readState()["queue"];
    ASSERT_EQ(stored.size(), 5u) << "the uploaded events stay for the next run";
    EXPECT_EQ(stored.back()["name"], "kestrune_setup_closed");
    // The page was visible for the 2 seconds before the upload and the 7 after it.
    EXPECT_EQ(stored.back()["durationSeconds"], 9);
    sim().advance(10);
    EXPECT_EQ(requests(), 1u) << "the tick stopped";
}

TEST_F(AnalyticsServiceTest, StoredEventsAreCleanedBeforeTheyAreSent) {
    json stored = json::parse(storedFlow(sim().clock().now() - 60));
    // A reference, so the changes below end up in `stored` and its dump, and the id can still be
    // compared after sending.
    json& event = stored["queue"][0];
    // The values are put into the file directly, past the constructors that make an event, as a
    // damaged or foreign store could hold them.
    event["environment"]["appVersion"] = "1.2.3-beta";
    event["environment"]["pluginVersion"] = "2.0 (7)";
    event["environment"]["language"] = "French";
    event["environment"]["osMajor"] = 7;
    event["environment"]["osMinor"] = 250;
    event["durationSeconds"] = 100000;
    storeState(stored.dump());
    bench.allow(true);
    bench.installConfiguration();
    acceptEverything();
    service().start();
    sim().advance(2);
    ASSERT_EQ(requests(), 1u);
    // The stored event is ahead of the opening ones, so it is the first of the batch.
    json sent = json::parse(https().requests()[0].body)["batch"][0];
    EXPECT_EQ(sent["uuid"], event["id"]);
    // A bad value never costs the whole event. The required application version becomes "0.0", the
    // optional plug-in version is left out, an unknown language becomes "other", and numbers are
    // moved to the nearest bound: 7 to 13, 250 to 99, and 100000 seconds to 86400, one day.
    const json& properties = sent["properties"];
    EXPECT_EQ(properties["app_version"], "0.0");
    EXPECT_FALSE(properties.contains("plugin_version"));
    EXPECT_EQ(properties["language"], "other");
    EXPECT_EQ(properties["os_major"], 13);
    EXPECT_EQ(properties["os_minor"], 99);
    EXPECT_EQ(properties["duration_seconds"], 86400);
}

TEST_F(AnalyticsServiceTest, ALegacyChoiceIsAdoptedAtStartWithoutADecisionDate) {
    // Writes the key itself instead of going through `AnalyticsConsent::decide`, which `allow`
    // would use and which is given the time of the decision.
    defaults().set(AnalyticsConsent::key, PlistValue(true));  // stored before consent versions existed
    bench.installConfiguration();
    service().start();
    EXPECT_TRUE(service().enabled.get());
    EXPECT_TRUE(service().consentDecided.get());
    // When the user decided is unknown, so adopting the choice must not make up a date.
    EXPECT_FALSE(defaults().object(AnalyticsConsent::dateKey));
    EXPECT_EQ(bench.queuedNames(), kOpening);
    for (const auto& queued : service().state().queue()) {
        // The environment is taken from the same snapshot the service keeps, for each of the
        // opening events alike.
        EXPECT_EQ(queued.environment.appVersion, service().snapshot()->appVersion);
        EXPECT_FALSE(queued.environment.lightroomVersion) << "Lightroom is not installed";
        EXPECT_EQ(queued.environment.language, "en");
        EXPECT_FALSE(queued.environment.inApplications);
        EXPECT_EQ(queued.environment.cohort, AnalyticsCohort::firstObserved);
    }
}

}  // namespace
}  // namespace kestrune
