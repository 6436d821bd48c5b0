/*
 * Sends requests through the platform's HTTPS interface to a scripted client and lets virtual time
 * bring the answers. Scripts are queued, or a responder is set, before the request goes out;
 * advancing the simulator then completes, times out or drops the exchange.
 */
#include "Simulator/ScriptedHttpsClient.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class ScriptedHttpsClientTest : public testing::PlatformTest {
protected:
    ScriptedHttpsClient& client() { return *sim().scriptedHttps(); }
    // The completion writes through a reference, so the optional passed in must outlive the
    // exchange.
    std::shared_ptr<HttpsTask> send(std::optional<HttpsResult>& into, double idle = 8, double total = 12,
                                    std::size_t limit = 1024) {
        HttpsRequest request;
        request.method = "POST";
        request.url = "https://errors.example/v1/events";
        request.idleTimeout = idle;
        request.totalTimeout = total;
        request.maximumBodySize = limit;
        return platform().https.send(request, [&into](HttpsResult result) { into = std::move(result); });
    }
};

TEST_F(ScriptedHttpsClientTest, AnswersInOrderAfterTheirDelayFromTheAddressAsked) {
    client().enqueue(ScriptedHttpsClient::reply(201, "{}", 0.5));
    // The second answer is due first (0.1 against 0.5), and its 2000 bytes exceed the limit of
    // 1024.
    client().enqueue(ScriptedHttpsClient::reply(500, std::string(2000, 'x'), 0.1));
    std::optional<HttpsResult> first, second;
    send(first);
    send(second);
    sim().advance(0.2);
    ASSERT_TRUE(second && !first);
    EXPECT_TRUE(second->response->bodyExceeded);
    // One byte past the limit is kept: 1024 + 1.
    EXPECT_EQ(second->response->body.size(), 1025u);
    // 0.2 + 0.3 reaches the first answer's delay of 0.5.
    sim().advance(0.3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->response->status, 201);
    EXPECT_EQ(first->response->url, "https://errors.example/v1/events");
    EXPECT_EQ(client().requests().size(), 2u);
}

TEST_F(ScriptedHttpsClientTest, SilenceAndSlowAnswersTimeOutWithoutScriptsNothingConnects) {
    std::optional<HttpsResult> unscripted;
    send(unscripted);
    sim().settle();
    ASSERT_TRUE(unscripted);
    EXPECT_EQ(unscripted->failure, HttpsFailure::cannotConnect);

    // A responder that returns nothing stands for silence, so the idle limit of 8 ends the
    // exchange before the total of 12: still open at 7.9, over at 8.1.
    client().setResponder([](const HttpsRequest&) { return std::nullopt; });
    std::optional<HttpsResult> silent;
    send(silent, 8, 12);
    sim().advance(7.9);
    EXPECT_FALSE(silent);
    sim().advance(0.2);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->failure, HttpsFailure::timedOut);

    client().enqueue(ScriptedHttpsClient::reply(200, "{}", 5));
    std::optional<HttpsResult> slow;
    // Here the total limit of 3 comes before both the answer at 5 and the idle limit of 8.
    send(slow, 8, 3);
    sim().advance(3.1);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->failure, HttpsFailure::timedOut);
}

TEST_F(ScriptedHttpsClientTest, CancellingEndsAnExchangeWithoutItsCompletion) {
    client().enqueue(ScriptedHttpsClient::reply(200, "{}", 1));
    std::optional<HttpsResult> result;
    auto task = send(result);
    EXPECT_EQ(client().openCount(), 1u);
    task->cancel();
    // Runs past the answer's delay of 1, so a completion still pending would show.
    sim().advance(2);
    EXPECT_FALSE(result);
    EXPECT_EQ(client().openCount(), 0u);
    EXPECT_EQ(client().cancellations(), 1);
}

}  // namespace
}  // namespace kestrune
