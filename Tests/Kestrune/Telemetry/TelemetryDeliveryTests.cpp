/*
 * Checks how queued error events reach the server, with a scripted HTTPS client and simulated
 * time. record() puts an event into the journal and, while automatic sending is on, into the
 * outbox; a recurring tick posts the first queued event once the endpoint is confirmed, no upload
 * is running and nextRetry() has passed. The answer decides whether the event leaves the outbox
 * and how long the next wait is. Tests therefore set the decision, the resource and the responder
 * first, then start the service, record, and advance the clock.
 */
#include "Kestrune/Telemetry/TelemetryService.hpp"

#include "Support/PlatformTest.hpp"
#include "TelemetryBench.hpp"

#include <cmath>

namespace kestrune {
namespace {

using nlohmann::json;
using HttpsAnswer = ScriptedHttpsClient::Answer;

// Delivery on virtual time with the scripted HTTPS client: automatic reports allowed, the bundle
// confirming the endpoint, the service started.
class TelemetryDeliveryTest : public testing::PlatformTest {
protected:
    // The stored decision and the resource are in place before a test first asks for the service,
    // so it starts out with sending allowed and the endpoint confirmed.
    TelemetryDeliveryTest() {
        bench.allowAutomatic(true);
        bench.installConfiguration();
    }

    testing::TelemetryBench bench{sim()};
    TelemetryService& service() { return bench.service(); }
    ScriptedHttpsClient& https() { return *sim().scriptedHttps(); }
    // Seconds until the next upload may start, on the uptime clock that nextRetry() uses; zero or
    // less means that the next tick may send.
    double wait() { return service().nextRetry() - sim().clock().uptime(); }
    std::size_t requests() { return https().requests().size(); }

    // Answers each request with what `make` gives for the id of the event it carries.
    void answerWith(std::function<HttpsAnswer(const std::string& id)> make) {
        https().setResponder([make = std::move(make)](const HttpsRequest& request) -> std::optional<HttpsAnswer> {
            return make(json::parse(request.body)["id"].get<std::string>());
        });
    }
    // The body that counts as a receipt: it has to repeat the id of the event just sent.
    static std::string ack(const std::string& id) { return "{\"id\":\"" + id + "\"}"; }
};

TEST_F(TelemetryDeliveryTest, TheEndpointComesOnlyFromAResourceThatRepeatsTheBuiltInOne) {
    const std::string endpoint = testing::TelemetryBench::kEndpoint;
    struct Case {
        const char* name;
        std::optional<std::string> resource;
        bool confirmed;
    };
    // The resource can only confirm the endpoint, never supply one. The comparison is of the exact
    // text: a trailing slash or a capital in the host name is enough to refuse it, although host
    // names ignore case. Unknown keys do no harm.
    const Case cases[] = {
        {"valid", R"({"schema":1,"endpoint":")" + endpoint + R"(","comment":"ignored"})", true},
        {"no resource", std::nullopt, false},
        {"trailing slash", R"({"schema":1,"endpoint":")" + endpoint + R"(/"})", false},
        {"other letter case", R"({"schema":1,"endpoint":"https://Errors.kestrune.test/v1/events"})", false},
        {"schema 2", R"({"schema":2,"endpoint":")" + endpoint + R"("})", false},
        {"schema as text", R"({"schema":"1","endpoint":")" + endpoint + R"("})", false},
        {"no endpoint", R"({"schema":1})", false},
        {"not JSON", "schema=1", false},
        {"1025 bytes", R"({"schema":1,"endpoint":")" + endpoint + R"("})" + std::string(1025, ' '), false},
    };
    for (const auto& c : cases) {
        std::error_code error;
        // Each case begins without a resource. The error code keeps a file that is already
        // missing, as after the second case, from throwing.
        std::filesystem::remove(sim().platform().mainBundle.resourcesPath() / "KestruneTelemetry.json", error);
        if (c.resource) {
            std::string text = *c.resource;
            // Cuts the padded text to exactly 1025 bytes. Only trailing spaces go, so the JSON
            // stays valid and its length alone is the reason for the refusal.
            if (c.name == std::string("1025 bytes")) text.resize(1025, ' ');
            bench.installConfiguration(text);
        }
        EXPECT_EQ(service().endpoint().has_value(), c.confirmed) << c.name;
    }
    // Without the test's override the built-in endpoint is the build's, never the test server's.
    bench.installConfiguration();
    service().overrideBuiltInEndpoint(std::nullopt);
    // Asks shared() directly, because service() would set the test's endpoint again on its way.
    EXPECT_FALSE(TelemetryService::shared().endpoint());
}

TEST_F(TelemetryDeliveryTest, WithoutTheResourceNothingIsEverSent) {
    std::filesystem::remove(sim().platform().mainBundle.resourcesPath() / "KestruneTelemetry.json");
    service().start();
    service().record(TelemetryCode::syncError);
    sim().advance(10);
    EXPECT_EQ(requests(), 0u);
    // The event is not lost: it stays queued although ten seconds of ticks could not send it.
    EXPECT_EQ(bench.outboxCodes(), std::vector<std::string>{"sync_error"});
}

TEST_F(TelemetryDeliveryTest, EachAnswerDecidesTheEventsFateAndTheNextWait) {
    struct Case {
        const char* name;
        std::function<HttpsAnswer(const std::string& id)> answer;
        bool leavesQueue;
        double wait;
    };
    auto lower = [](std::string text) {
        for (auto& c : text) c = static_cast<char>(std::tolower(c));
        return text;
    };
    // There are three outcomes. A 200 or 201 that repeats the id, in either letter case, delivers
    // the event; 400 and 413 reject it for good; both remove it and wait 3 s. Anything else keeps
    // it, counts a failure and waits 30 s. The body limit comes before the status: a 413 with 1025
    // bytes is a failure, not a rejection.
    const Case cases[] = {
        {"201 with the id", [](auto& id) { return ScriptedHttpsClient::reply(201, ack(id)); }, true, 3},
        {"200 with the id in lower case", [&](auto& id) { return ScriptedHttpsClient::reply(200, ack(lower(id))); }, true, 3},
        {"200 with another id", [](auto&) { return ScriptedHttpsClient::reply(200, ack(Uuid::random().string())); }, false, 30},
        {"200 without a body", [](auto&) { return ScriptedHttpsClient::reply(200, ""); }, false, 30},
        {"413", [](auto&) { return ScriptedHttpsClient::reply(413, "too large"); }, true, 3},
        {"400", [](auto&) { return ScriptedHttpsClient::reply(400); }, true, 3},
        {"301", [](auto&) { return ScriptedHttpsClient::reply(301); }, false, 30},
        {"500", [](auto&) { return ScriptedHttpsClient::reply(500); }, false, 30},
        {"200 with 2000 bytes", [](auto& id) { return ScriptedHttpsClient::reply(200, ack(id) + std::string(1950, ' ')); }, false, 30},
        {"413 with 1025 bytes", [](auto&) { return ScriptedHttpsClient::reply(413, std::string(1025, 'x')); }, false, 30},
        {"201 with exactly 1024 bytes",
         [](auto& id) {
             std::string body = ack(id);
             // Spaces after the JSON fill the body to the limit without changing its meaning, so
             // this shows that 1024 itself is allowed.
             return ScriptedHttpsClient::reply(201, body + std::string(1024 - body.size(), ' '));
         },
         true, 3},
        {"an answer from another address",
         [](auto& id) {
             auto answer = ScriptedHttpsClient::reply(201, ack(id));
             // Status and body are those of a good receipt; the differing address alone makes it
             // worthless.
             answer.result.response->url = "https://elsewhere.kestrune.test/v1/events";
             return answer;
         },
         false, 30},
        {"a certificate failure", [](auto&) { return ScriptedHttpsClient::failure(HttpsFailure::secureConnection); }, false, 30},
        {"a closed connection", [](auto&) { return ScriptedHttpsClient::failure(HttpsFailure::connectionLost); }, false, 30},
        {"no answer", [](auto&) { return ScriptedHttpsClient::silence(); }, false, 30},
    };
    for (const auto& c : cases) {
        // A platform of its own for each case, so that no failure count, queue or wait carries
        // over from the one before.
        SimulatedPlatform fresh;
        testing::TelemetryBench freshBench(fresh);
        freshBench.allowAutomatic(true);
        freshBench.installConfiguration();
        auto& service = freshBench.service();
        fresh.scriptedHttps()->setResponder([&](const HttpsRequest& request) -> std::optional<HttpsAnswer> {
            return c.answer(json::parse(request.body)["id"].get<std::string>());
        });
        service.start();
        service.record(TelemetryCode::syncError);
        fresh.advance(1);   // the tick posts the event
        fresh.advance(12);  // every answer, a time-out included, has arrived
        // One request in all 13 seconds holds for both outcomes: a removed event leaves nothing to
        // send, and a kept one waits 30 s.
        ASSERT_EQ(fresh.scriptedHttps()->requests().size(), 1u) << c.name;
        const HttpsRequest& request = fresh.scriptedHttps()->requests()[0];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, testing::TelemetryBench::kEndpoint);
        EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
        EXPECT_EQ(request.maximumBodySize, 1024u);
        EXPECT_EQ(service.outbox().events.empty(), c.leavesQueue) << c.name;
        EXPECT_EQ(service.failures(), c.leavesQueue ? 0 : 1) << c.name;
        // Delivered events log true, rejected ones false, retries nothing.
        bool rejected = c.name == std::string("413") || c.name == std::string("400");
        EXPECT_EQ(fresh.logged("Diagnostic delivery completed: true"), c.leavesQueue && !rejected) << c.name;
        EXPECT_EQ(fresh.logged("Diagnostic delivery completed: false"), rejected) << c.name;
        // The next upload may start `wait` seconds after the answer arrived.
        double answered = service.nextRetry() - c.wait;
        EXPECT_LE(answered, fresh.clock().uptime()) << c.name;
        EXPECT_GE(answered, fresh.clock().uptime() - 13) << c.name;
        // The stored outbox has to agree with the one in memory, or a restart would send a
        // finished event again or lose a waiting one.
        EXPECT_EQ(freshBench.readStore("outbox.json")["events"].empty(), c.leavesQueue) << c.name;
    }
}

TEST_F(TelemetryDeliveryTest, RepeatedFailuresWaitLongerUpToSixteenMinutes) {
    // The answer comes without delay, so each wait can be measured right after the tick that sent
    // the request.
    https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(500, "", 0); });
    service().start();
    service().record(TelemetryCode::syncError);
    sim().advance(1);
    ASSERT_EQ(requests(), 1u);
    // The wait doubles with each failure, 30 × 2^(n − 1), until the sixth reaches 960 s, which is
    // the 16 minutes.
    for (double expected : {30.0, 60.0, 120.0, 240.0, 480.0, 960.0, 960.0}) {
        EXPECT_NEAR(wait(), expected, 0.02);
        std::size_t before = requests();
        sim().advance(expected - 1.5);
        EXPECT_EQ(requests(), before) << expected;  // nothing before the wait has passed
        sim().advance(1.5);
        EXPECT_EQ(requests(), before + 1) << expected;  // the first tick after it sends
    }
    // Eight requests have failed by now, the first and seven in the loop, but the count stops at
    // 6. That is what holds the wait at 30 × 2^5 = 960.
    EXPECT_EQ(service().failures(), 6);
}

TEST_F(TelemetryDeliveryTest, OneUploadAtATimeAndAPauseAfterEachAnswer) {
    // With 4.5 s per answer, the post at 1 s is answered at 5.5 s and the pause lasts until 8.5 s.
    // The checks below fall at 1, 5, 5.6, 7.6 and 9.1 s, so the second request may appear only at
    // the last.
    answerWith([](const std::string& id) { return ScriptedHttpsClient::reply(201, ack(id), 4.5); });
    service().start();
    service().record(TelemetryCode::syncError);
    service().record(TelemetryCode::connectionLost);
    sim().advance(1);
    EXPECT_EQ(requests(), 1u);
    sim().advance(4);  // further ticks while the first upload runs start nothing
    EXPECT_EQ(requests(), 1u);
    sim().advance(0.6);
    EXPECT_EQ(bench.outboxCodes(), std::vector<std::string>{"connection_lost"});
    sim().advance(2);  // 3 s after the answer
    EXPECT_EQ(requests(), 1u);
    sim().advance(1.5);
    ASSERT_EQ(requests(), 2u);
    EXPECT_EQ(json::parse(https().requests()[1].body)["code"], "connection_lost");
}

TEST_F(TelemetryDeliveryTest, SwitchingOffCancelsTheUploadAndEmptiesTheOutbox) {
    answerWith([](const std::string& id) { return ScriptedHttpsClient::reply(201, ack(id), 5); });
    service().start();
    service().record(TelemetryCode::syncError);
    sim().advance(1);
    ASSERT_TRUE(service().uploading());
    bench.allowAutomatic(false);
    // The decision is written to the stored defaults, not told to the service; this lets the
    // service take notice of the change.
    sim().settle();
    EXPECT_FALSE(service().automatic);
    EXPECT_FALSE(service().uploading());
    EXPECT_EQ(https().cancellations(), 1);
    EXPECT_TRUE(service().outbox().events.empty());
    EXPECT_TRUE(bench.readStore("outbox.json")["events"].empty());
    // Runs past the 5 s at which the cancelled upload would have been answered. A late answer must
    // neither count as a failure nor be logged as a delivery.
    sim().advance(10);
    EXPECT_EQ(service().failures(), 0);
    EXPECT_TRUE(sim().logged("Automatic error sending changed: false"));
    EXPECT_FALSE(sim().logged("Diagnostic delivery completed: true"));
    // Events are still journaled while sending is off, but not queued.
    service().record(TelemetryCode::connectionLost);
    EXPECT_TRUE(service().outbox().events.empty());
    EXPECT_EQ(bench.journalCodes().back(), "connection_lost");
}

TEST_F(TelemetryDeliveryTest, SwitchingOnEndsABackOffButKeepsTheFailureCount) {
    https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(503, "", 0); });
    service().start();
    service().record(TelemetryCode::syncError);
    sim().advance(1);
    EXPECT_EQ(service().failures(), 1);
    bench.allowAutomatic(false);
    sim().settle();
    bench.allowAutomatic(true);
    sim().settle();
    // The wait of 30 s is over at once, although hardly any time has passed.
    EXPECT_LE(service().nextRetry(), sim().clock().uptime());
    // Switching off emptied the outbox, so a new event is needed for anything to be sent.
    service().record(TelemetryCode::aiUpdateFailed);
    sim().advance(1);
    EXPECT_EQ(requests(), 2u);
    // The count went on from 1 to 2, hence the 60 s; a count reset by the switch would give 1 and
    // 30 s.
    EXPECT_EQ(service().failures(), 2);
    EXPECT_NEAR(wait(), 60, 0.02);
}

// An event too large to send never blocks the queue: it leaves without a request.
TEST_F(TelemetryDeliveryTest, AnEventOverTheBodyLimitIsDroppedWithoutARequest) {
    // Builds a report whose encoded form has exactly the wanted size. Nested diagnostics give the
    // bulk and a note of single-byte letters fills the rest.
    auto manualReportOfSize = [](std::size_t target) {
        std::vector<TelemetryEvent> earlier;
        auto unsupported = [](std::size_t fields) {
            TelemetryUnsupportedDiagnostic d;
            for (std::size_t i = 0; i < fields; ++i) d.fields.push_back({"K" + std::string(100, 'k') + std::to_string(i), {"table", 5}, {"nil", {}}});
            return TelemetryEvent(TelemetryCode::syncUnsupported, "1.0", {}, {}, std::nullopt, std::nullopt, std::nullopt,
                                  d, 1'800'000'000, {14, 5, 0});
        };
        auto build = [&](std::size_t fields, std::size_t noteLength) {
            std::vector<TelemetryEvent> list(5, unsupported(32));
            list.push_back(unsupported(fields));
            return TelemetryEvent(TelemetryCode::manualReport, "1.0", {}, {}, std::nullopt, std::string(noteLength, 'n'),
                                  list, std::nullopt, 1'800'000'000, {14, 5, 0});
        };
        // Takes fields away until the report without note text fits and at most 1000 bytes are
        // missing, then makes the note that long: a base of 32300 for a target of 32768 would get
        // 468 letters.
        for (std::size_t fields = 32; fields > 0; --fields) {
            std::size_t base = build(fields, 0).encoded(false)->size();
            if (base <= target && target - base <= 1000) return build(fields, target - base);
        }
        // Reached when no number of fields comes close enough; the size assertions below then stop
        // the test.
        return build(0, 0);
    };
    TelemetryOutbox stored;
    stored.events = {manualReportOfSize(32769), manualReportOfSize(32768)};
    stored.day = 20'833;
    ASSERT_EQ(stored.events[0].encoded(false)->size(), 32769u);
    ASSERT_EQ(stored.events[1].encoded(false)->size(), 32768u);
    Files::createDirectory(sim().home().applicationSupport() / "Diagnostics", 0700);
    // Written straight to the stored outbox before start(), so the service finds both reports as
    // if left from an earlier run.
    Files::writeAtomically(bench.store("outbox.json"), *stored.encoded());
    answerWith([](const std::string& id) { return ScriptedHttpsClient::reply(201, ack(id)); });
    service().start();
    // The oversized report is loaded like the other; the body limit is applied when it is about to
    // be sent.
    ASSERT_EQ(service().outbox().events.size(), 2u);

    sim().advance(1);
    // The tick that drops the oversized report does not go on to the next one, which is still
    // queued. The drop is logged like a rejection by the server.
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(service().outbox().events.size(), 1u);
    EXPECT_TRUE(sim().logged("Diagnostic delivery completed: false"));
    sim().advance(3);
    ASSERT_EQ(requests(), 1u);  // the one of exactly 32768 bytes goes out
    // 32768 bytes, or 32 KiB, is itself allowed; one byte more was not.
    EXPECT_EQ(https().requests()[0].body.size(), 32768u);
    sim().advance(1);
    EXPECT_TRUE(service().outbox().events.empty());
}

// Waits run on the uptime clock: a wall clock set back stalls neither delivery nor the outage count.
TEST_F(TelemetryDeliveryTest, AClockSetBackStallsNothing) {
    // Captured by reference, so changing it later turns the server from failing to accepting
    // without a new responder.
    bool fail = true;
    answerWith([&](const std::string& id) { return fail ? ScriptedHttpsClient::reply(500) : ScriptedHttpsClient::reply(201, ack(id)); });
    bench.startLightroom();
    service().start();
    sim().advance(1);  // the plug-in answers
    service().record(TelemetryCode::syncError);
    sim().advance(1.1);
    EXPECT_EQ(service().failures(), 1);
    fail = false;

    bench.plugin.switches(SimulatedLightroomPlugin::Record::state).silent = true;
    // An hour back on the wall clock while uptime runs on. A retry time kept on the wall clock
    // would not be due for another hour.
    sim().clock().setNow(sim().clock().now() - 3600);
    // Just past the 30 s wait of the first failure. The retry succeeds and sets the count back to
    // 0.
    sim().advance(31);
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(service().failures(), 0);
    EXPECT_TRUE(service().outbox().events.empty());
    sim().advance(10);
    // The silent plug-in is noticed by uptime too. After 31 s the outbox was still empty, so the
    // loss is recorded within these last 10 s and not an hour later.
    EXPECT_EQ(bench.journalCodes().back(), "connection_lost");
}

}  // namespace
}  // namespace kestrune
