#include "Platform/HttpsClientModule.hpp"

#include "Support/BuildPaths.hpp"
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/PumpUntil.hpp"

#include <optional>

namespace kestrune {
namespace {

using testing::LoopbackHttpsServer;

class HttpsClientModuleTest : public testing::PlatformTest {
protected:
    static HttpsRequest get(const std::string& url) {
        HttpsRequest request;
        request.method = "GET";
        request.url = url;
        return request;
    }
    // Sends and waits (in real time) for the completion on the main loop.
    HttpsResult exchange(HttpsClient& client, HttpsRequest request) {
        std::optional<HttpsResult> result;
        client.send(std::move(request), [&](HttpsResult r) { result = std::move(r); });
        EXPECT_TRUE(testing::pumpUntil(sim(), [&] { return result.has_value(); }));
        return result.value_or(HttpsResult::failed(HttpsFailure::connectionLost, "no completion"));
    }
    static std::filesystem::path bundledModule() {
        return HttpsClientModule::modulePath(std::filesystem::path(testing::builtBundle()) / "Contents" / "MacOS" / "kestrune");
    }
};

// The bundle's module is mapped at the first exchange, not before, and is the real client: it
// answers through the test's authority and refuses the server without it.
TEST_F(HttpsClientModuleTest, TheBundlesModuleIsLoadedAtTheFirstExchangeAndSpeaksHttps) {
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request& request) {
        return LoopbackHttpsServer::Response{200, "seen " + request.path, {}};
    });
    HttpsClientModule trusting(sim().runLoop(), bundledModule(), server.authority());
    EXPECT_FALSE(trusting.loaded());
    HttpsResult answered = exchange(trusting, get(server.url("/v1/feed")));
    EXPECT_TRUE(trusting.loaded());
    ASSERT_TRUE(answered.response) << answered.detail;
    EXPECT_EQ(answered.response->status, 200);
    EXPECT_EQ(answered.response->body, "seen /v1/feed");

    HttpsClientModule untrusting(sim().runLoop(), bundledModule());
    EXPECT_EQ(exchange(untrusting, get(server.url("/v1/feed"))).failure, HttpsFailure::secureConnection);
}

// Without its module every exchange fails, on the next turn of the main loop and saying why; a
// cancelled one never completes.
TEST_F(HttpsClientModuleTest, WithoutItsModuleEveryExchangeFailsOnTheNextTurnSayingWhy) {
    HttpsClientModule missing(sim().runLoop(), sim().root() / "PlugIns" / "KestruneHttps.so");
    std::optional<HttpsResult> result;
    missing.send(get("https://feedback.test/v1/report"), [&](HttpsResult r) { result = std::move(r); });
    EXPECT_FALSE(result) << "completed inside send";
    sim().advance(0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, HttpsFailure::cannotConnect);
    EXPECT_FALSE(result->response);
    EXPECT_NE(result->detail.find("could not be loaded"), std::string::npos) << result->detail;
    EXPECT_FALSE(missing.loaded());

    bool completed = false;
    auto task = missing.send(get("https://feedback.test/v1/report"), [&](HttpsResult) { completed = true; });
    task->cancel();
    sim().advance(0);
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace kestrune
