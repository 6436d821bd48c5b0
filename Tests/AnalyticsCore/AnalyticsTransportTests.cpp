/*
 * Checks how a batch of analytics events is posted over HTTPS and which answers count as a
 * successful upload. Answers are queued in a scripted client, the transport posts through it, and
 * the simulated loop must be advanced before the callback can deliver its result. The requests
 * recorded by the client then show what was sent, or that nothing was.
 */
#include "AnalyticsCore/AnalyticsTransport.hpp"

#include "Simulator/ScriptedHttpsClient.hpp"
#include "Support/PlatformTest.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using Answer = ScriptedHttpsClient::Answer;

class AnalyticsTransportTest : public testing::PlatformTest {
protected:
    // Not const, so that a test can spoil one field before it posts.
    AnalyticsConfiguration configuration{1, "phc_projectToken1234", AnalyticsConfiguration::builtInOrigin()};
    AnalyticsTransport transport;
    ScriptedHttpsClient& https() { return *sim().scriptedHttps(); }

    // Each event gets fresh random identifiers, so a test can tell by id whether the order of the
    // batch was kept.
    static std::vector<AnalyticsEvent> events(std::size_t count) {
        AnalyticsEnvironment environment("1.0", std::nullopt, std::nullopt, "en", AnalyticsCohort::firstObserved, false, {14, 5, 0});
        std::vector<AnalyticsEvent> result;
        for (std::size_t i = 0; i < count; ++i) {
            result.emplace_back(AnalyticsName::opened, Uuid::random(), Uuid::random(), environment, AnalyticsStep::unknown,
                                AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, 1.7e9);
        }
        return result;
    }
    // Posts and runs the loop until the answer; none when no answer came.
    std::optional<bool> post(const std::vector<AnalyticsEvent>& batch) {
        std::optional<bool> answer;
        transport.post(batch, configuration, [&](bool accepted) { answer = accepted; });
        // 15 is past the total limit of 12 that the request carries, so a silent server has also
        // led to an answer by then. The callback writes to a local variable, so it has to run
        // before this function returns.
        sim().advance(15);
        return answer;
    }
};

TEST_F(AnalyticsTransportTest, AcceptsOnlyStatus200WithStatusOkOrOneInASmallObject) {
    // The frame around the padding is 22 bytes long, which leaves 2026 letters for a body of
    // exactly 2048 bytes. The last case adds one more letter and must fail.
    const std::string padding(2048 - std::string(R"({"status":"Ok","p":""})").size(), 'p');
    struct Case {
        int status;
        std::string body;
        bool accepted;
    };
    // The status must be the exact text Ok or a number equal to 1: 1.0 passes, while true, other
    // capitals and a trailing space do not. Codes 201 and 204 fail even with a good body.
    const Case cases[] = {
        {200, R"({"status":"Ok"})", true},
        {200, R"({"status":1})", true},
        {200, R"({"status":1.0})", true},
        {200, R"({"status":"ok"})", false},
        {200, R"({"status":0})", false},
        {200, R"({"status":true})", false},
        {200, R"({"status":"Ok "})", false},
        {200, R"({})", false},
        {200, R"(["Ok"])", false},
        {200, R"("Ok")", false},
        {200, "", false},
        {200, "{\"status\":\"Ok\"", false},
        {201, R"({"status":"Ok"})", false},
        {204, R"({"status":"Ok"})", false},
        {200, R"({"status":"Ok","p":")" + padding + "\"}", true},
        {200, R"({"status":"Ok","p":")" + padding + "p\"}", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AnalyticsTransport::accepts(c.status, c.body), c.accepted) << c.status << " " << c.body.substr(0, 40);
}

TEST_F(AnalyticsTransportTest, PostsOneJsonBodyToTheBatchURLWithItsOneHeaderAndLimits) {
    https().enqueue(ScriptedHttpsClient::reply(200, R"({"status":1})"));
    auto batch = events(3);
    EXPECT_EQ(post(batch), true);
    ASSERT_EQ(https().requests().size(), 1u);
    const HttpsRequest& request = https().requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://eu.i.posthog.com/batch/");
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
    EXPECT_EQ(request.idleTimeout, 8);
    EXPECT_EQ(request.totalTimeout, 12);
    EXPECT_EQ(request.maximumBodySize, 2048u);
    auto body = nlohmann::json::parse(request.body);
    ASSERT_EQ(body["batch"].size(), 3u);
    // The last item is compared because it shows that the order is kept as well as the count.
    EXPECT_EQ(body["batch"][2]["uuid"], batch[2].id.string());
}

TEST_F(AnalyticsTransportTest, EveryOtherAnswerIsAFailedUpload) {
    auto redirect = [](int status) {
        Answer answer = ScriptedHttpsClient::reply(status, "");
        answer.result.response->headers = {{"Location", "https://elsewhere.example/batch/"}};
        return answer;
    };
    // Status and body would be accepted here, so the changed response address alone must cause the
    // failure.
    Answer moved = ScriptedHttpsClient::reply(200, R"({"status":"Ok"})");
    moved.result.response->url = "https://eu.i.posthog.com/other/";
    struct Case {
        const char* name;
        Answer answer;
    };
    const Case cases[] = {
        {"301", redirect(301)},
        {"302", redirect(302)},
        {"307", redirect(307)},
        {"308", redirect(308)},
        {"500", ScriptedHttpsClient::reply(500, R"({"status":"Ok"})")},
        {"2,049 bytes", ScriptedHttpsClient::reply(200, R"({"status":"Ok","p":")" + std::string(2027, 'p') + "\"}")},
        {"another address", moved},
        {"no connection", ScriptedHttpsClient::failure(HttpsFailure::cannotConnect)},
        {"TLS", ScriptedHttpsClient::failure(HttpsFailure::secureConnection)},
        {"silence", ScriptedHttpsClient::silence()},
    };
    // The client is shared by all rounds, so its request count grows by one per case. A followed
    // redirect or a retry would make the final count too high.
    for (const auto& c : cases) {
        https().enqueue(c.answer);
        EXPECT_EQ(post(events(1)), false) << c.name;
    }
    EXPECT_EQ(https().requests().size(), std::size(cases)) << "one request each, no redirect followed";
}

TEST_F(AnalyticsTransportTest, NothingIsSentWithoutEventsWithTooManyOrWithoutABatchURL) {
    // This responder would accept any upload, so a false answer below must come from the transport
    // itself. The answer still has to arrive: a missing callback would give an empty optional,
    // which is not equal to false.
    https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(200, R"({"status":"Ok"})"); });
    EXPECT_EQ(post({}), false);
    EXPECT_EQ(post(events(21)), false);
    configuration.projectToken = "phc_short";
    EXPECT_EQ(post(events(1)), false);
    EXPECT_TRUE(https().requests().empty());
}

TEST_F(AnalyticsTransportTest, ACancelledPostNeverAnswers) {
    https().enqueue(ScriptedHttpsClient::reply(200, R"({"status":"Ok"})", 1));
    bool answered = false;
    auto task = transport.post(events(1), configuration, [&](bool) { answered = true; });
    ASSERT_TRUE(task);
    // Cancelled before the loop runs, so the queued good reply must not reach the callback.
    task->cancel();
    // An empty batch is refused, yet its answer must not be given inside post, or the flag would
    // be set before cancel is called.
    auto refused = transport.post({}, configuration, [&](bool) { answered = true; });
    refused->cancel();
    sim().advance(15);
    EXPECT_FALSE(answered);
    // Just the first post reached the client; the refused one had no request to cancel.
    EXPECT_EQ(https().cancellations(), 1);
}

}  // namespace
}  // namespace kestrune
