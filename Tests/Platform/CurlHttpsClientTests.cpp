#include "Platform/CurlHttpsClient.hpp"

#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/PumpUntil.hpp"

#include <atomic>

namespace kestrune {
namespace {

using testing::LoopbackHttpsServer;

// The real client against a server on the loopback interface with a certificate made for the test.
class CurlHttpsClientTest : public testing::PlatformTest {
protected:
    using Response = LoopbackHttpsServer::Response;

    CurlHttpsClientTest()
        : server_([this](const LoopbackHttpsServer::Request& request) { return handler(request); }),
          client_(sim().runLoop(), CurlHttpsClient::Options{server_.authority()}) {}

    std::function<Response(const LoopbackHttpsServer::Request&)> handler = [](const auto&) { return Response{}; };

    // Sends and waits (in real time) for the completion on the main loop.
    HttpsResult exchange(HttpsRequest request, HttpsClient* client = nullptr) {
        std::optional<HttpsResult> result;
        (client ? client : &client_)->send(std::move(request), [&](HttpsResult r) { result = std::move(r); });
        EXPECT_TRUE(testing::pumpUntil(sim(), [&] { return result.has_value(); }));
        return result.value_or(HttpsResult::failed(HttpsFailure::connectionLost, "no completion"));
    }
    HttpsRequest post(const std::string& path, std::string body = "{}") {
        HttpsRequest request;
        request.method = "POST";
        request.url = server_.url(path);
        request.headers = {{"Content-Type", "application/json"}};
        request.body = std::move(body);
        return request;
    }

    LoopbackHttpsServer server_;
    CurlHttpsClient client_;
};

TEST_F(CurlHttpsClientTest, PostsTheBodyWithItsHeadersAndReadsTheAnswer) {
    handler = [](const auto& request) {
        return Response{201, "{\"id\":\"" + request.body + "\"}", {{"X-Answer", "yes"}}};
    };
    HttpsResult result = exchange(post("/v1/events", "A1"));
    ASSERT_TRUE(result.response) << result.detail;
    EXPECT_EQ(result.response->status, 201);
    EXPECT_EQ(result.response->body, "{\"id\":\"A1\"}");
    EXPECT_EQ(result.response->url, server_.url("/v1/events"));
    EXPECT_EQ(result.response->header("x-answer"), "yes");
    EXPECT_FALSE(result.response->bodyExceeded);

    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/events");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, "A1");

    HttpsRequest get;
    get.url = server_.url("/appcast.xml");
    ASSERT_TRUE(exchange(get).response);
    EXPECT_EQ(server_.requests().back().method, "GET");
}

TEST_F(CurlHttpsClientTest, NeitherFollowsRedirectsNorKeepsCookies) {
    handler = [this](const auto& request) {
        if (request.path == "/moved") return Response{301, "", {{"Location", server_.url("/elsewhere")}}};
        return Response{200, "", {{"Set-Cookie", "session=1; Path=/"}}};
    };
    HttpsResult moved = exchange(post("/moved"));
    ASSERT_TRUE(moved.response);
    EXPECT_EQ(moved.response->status, 301);
    EXPECT_EQ(moved.response->url, server_.url("/moved"));
    exchange(post("/first"));
    exchange(post("/second"));
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 3u);  // nothing went to "/elsewhere"
    EXPECT_EQ(requests[2].header("Cookie"), "");
}

TEST_F(CurlHttpsClientTest, StopsReadingOnceTheBodyPassesItsLimit) {
    handler = [](const auto& request) { return Response{200, std::string(std::stoul(request.body), 'x'), {}}; };
    for (auto [size, exceeded] : {std::pair{1024, false}, std::pair{1025, true}, std::pair{200000, true}}) {
        HttpsRequest request = post("/body", std::to_string(size));
        request.maximumBodySize = 1024;
        HttpsResult result = exchange(request);
        ASSERT_TRUE(result.response) << size;
        EXPECT_EQ(result.response->bodyExceeded, exceeded) << size;
        EXPECT_EQ(result.response->body.size(), exceeded ? 1025u : 1024u) << size;
    }
}

// Written to a file, a body of the limit is kept whole; one a byte longer, or far longer, leaves
// exactly one byte past the limit in the file: nothing more is written once the limit is passed.
TEST_F(CurlHttpsClientTest, ABodyWrittenToAFileStopsOneBytePastItsLimit) {
    handler = [](const auto& request) { return Response{200, std::string(std::stoul(request.body), 'x'), {}}; };
    const auto file = sim().home().temporary / "download";
    for (auto [size, exceeded] : {std::pair{1023, false}, std::pair{1024, false}, std::pair{1025, true}, std::pair{4000000, true}}) {
        SCOPED_TRACE(size);
        std::filesystem::remove(file);
        HttpsRequest request = post("/body", std::to_string(size));
        request.maximumBodySize = 1024;
        request.bodyFile = file;
        HttpsResult result = exchange(request);
        ASSERT_TRUE(result.response) << result.detail;
        EXPECT_EQ(result.response->bodyExceeded, exceeded);
        EXPECT_TRUE(result.response->body.empty());
        std::error_code error;
        EXPECT_EQ(std::filesystem::file_size(file, error), exceeded ? 1025u : static_cast<std::uintmax_t>(size));
        EXPECT_FALSE(error);
    }
}

TEST_F(CurlHttpsClientTest, TransportFailuresGiveNoAnswer) {
    // A server whose certificate the client does not trust.
    CurlHttpsClient untrusting(sim().runLoop());
    HttpsResult tls = exchange(post("/v1/events"), &untrusting);
    EXPECT_EQ(tls.failure, HttpsFailure::secureConnection) << tls.detail;

    HttpsRequest plain = post("/v1/events");
    plain.url = "http://127.0.0.1:" + std::to_string(server_.port()) + "/v1/events";
    EXPECT_EQ(exchange(plain).failure, HttpsFailure::badRequest);

    HttpsRequest closed = post("/v1/events");
    closed.url = "https://127.0.0.1:1/v1/events";
    EXPECT_EQ(exchange(closed).failure, HttpsFailure::cannotConnect);

    handler = [](const auto&) { return Response{200, "late", {}, 1.0}; };
    HttpsRequest slow = post("/slow");
    slow.totalTimeout = 0.3;
    EXPECT_EQ(exchange(slow).failure, HttpsFailure::timedOut);
    // Only the slow one reached the handler: not the untrusted, the plain or the closed one.
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(CurlHttpsClientTest, ACancelledExchangeNeverCompletes) {
    handler = [](const auto&) { return Response{200, "{}", {}, 0, true}; };
    bool completed = false;
    auto task = client_.send(post("/held"), [&](HttpsResult) { completed = true; });
    ASSERT_TRUE(testing::pumpUntil(sim(), [&] { return server_.requests().size() == 1; }));
    task->cancel();
    server_.release();
    // A second exchange completes after the first was given its chance to.
    handler = [](const auto&) { return Response{}; };
    exchange(post("/after"));
    EXPECT_FALSE(completed);
}

// The loopback server ends when it is dropped, also when no request ever reached it and its
// thread may not have begun to listen yet.
TEST(LoopbackHttpsServerTest, AServerDroppedAtOnceEnds) {
    for (int i = 0; i < 20; ++i) {
        LoopbackHttpsServer server([](const auto&) { return LoopbackHttpsServer::Response{}; });
        EXPECT_GT(server.port(), 0);
    }
}

// Certificates trusted for one origin stand in for the system's there only: another host, port or
// scheme, or a longer port that begins with the same digits, is verified as any address is.
TEST(CurlHttpsClientTrust, OwnCertificatesStandInOnlyForTheirOrigin) {
    CurlHttpsClient::Options everywhere;
    everywhere.trustedCertificates = "/session/authority.pem";
    CurlHttpsClient::Options local = everywhere;
    local.trustedOrigin = "https://127.0.0.1:4000";
    CurlHttpsClient::Options none;
    none.trustedOrigin = "https://127.0.0.1:4000";
    const struct {
        const CurlHttpsClient::Options* options;
        const char* url;
        bool own;
    } cases[] = {
        {&everywhere, "https://example.com/x", true},
        {&local, "https://127.0.0.1:4000/appcast.xml", true},
        {&local, "https://127.0.0.1:4000", true},
        {&local, "https://127.0.0.1:40001/appcast.xml", false},
        {&local, "https://127.0.0.1:400/appcast.xml", false},
        {&local, "https://localhost:4000/appcast.xml", false},
        {&local, "https://eu.i.posthog.com/batch/", false},
        {&local, "https://127.0.0.1:4000@example.com/", false},
        {&none, "https://127.0.0.1:4000/appcast.xml", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CurlHttpsClient::trustsOwnCertificatesFor(*c.options, c.url), c.own) << c.url;
}

}  // namespace
}  // namespace kestrune
