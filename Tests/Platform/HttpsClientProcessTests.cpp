#include "Platform/Bundle.hpp"
#include "Platform/HttpsClientProcess.hpp"

#include "Support/BuildPaths.hpp"
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/PumpUntil.hpp"

#include <dirent.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace kestrune {
namespace {

using testing::LoopbackHttpsServer;
using Response = LoopbackHttpsServer::Response;

// The bundle's helper program, as the build lays it out.
std::filesystem::path bundledHelper() {
    return Bundle(testing::builtBundle()).helperPath(HttpsClientProcess::kHelperName);
}

// How many helper programs this process started that still run (or wait to be reaped).
int runningHelpers() {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    while (dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so it is read up to its last ')'.
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && line.substr(open + 1, close - open - 1) == "kestrune-https") ++count;
    }
    ::closedir(proc);
    return count;
}

class HttpsClientProcessTest : public testing::PlatformTest {
protected:
    HttpsClientProcessTest()
        : server_([this](const LoopbackHttpsServer::Request& request) { return answer(request); }),
          client_(sim().runLoop(), bundledHelper(), server_.authority(), server_.url("")) {}

    // Sends and waits (in real time) for the completion on the main loop.
    HttpsResult exchange(HttpsClient& client, HttpsRequest request) {
        std::optional<HttpsResult> result;
        client.send(std::move(request), [&](HttpsResult r) { result = std::move(r); });
        EXPECT_TRUE(testing::pumpUntil(sim(), [&] { return result.has_value(); }));
        return result.value_or(HttpsResult::failed(HttpsFailure::connectionLost, "no completion"));
    }
    HttpsRequest post(const std::string& path, std::string body) {
        HttpsRequest request;
        request.method = "POST";
        request.url = server_.url(path);
        request.headers = {{"Content-Type", "application/octet-stream"}, {"X-Order", "2"}};
        request.body = std::move(body);
        return request;
    }

    using Handler = std::function<Response(const LoopbackHttpsServer::Request&)>;
    // The server's threads answer with the handler the test set last. The lock is what orders the
    // two for a race checker: the request reaches the server from another process, through
    // sockets, which such a checker cannot follow.
    void respondWith(Handler next) {
        std::lock_guard guard(handlerLock_);
        handler_ = std::move(next);
    }
    Response answer(const LoopbackHttpsServer::Request& request) {
        Handler current;
        {
            std::lock_guard guard(handlerLock_);
            current = handler_;
        }
        return current(request);
    }

    std::mutex handlerLock_;
    Handler handler_ = [](const auto&) { return Response{}; };
    LoopbackHttpsServer server_;
    HttpsClientProcess client_;
};

// The request reaches the server whole through the helper (a body with every byte value), and the
// answer comes back whole: status, address, headers in order, body; the helper trusts the
// session's authority for its origin alone, and without it refuses the server's certificate.
TEST_F(HttpsClientProcessTest, TheHelperMakesTheExchangeAndBringsBackTheWholeAnswer) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    respondWith([](const auto& request) {
        return Response{201, request.body + request.body, {{"X-First", "1"}, {"X-Second", "two words"}}};
    });
    HttpsResult result = exchange(client_, post("/v1/report", bytes));
    ASSERT_TRUE(result.response) << result.detail;
    EXPECT_EQ(result.response->status, 201);
    EXPECT_EQ(result.response->url, server_.url("/v1/report"));
    EXPECT_EQ(result.response->body, bytes + bytes);
    EXPECT_EQ(result.response->header("x-second"), "two words");
    EXPECT_FALSE(result.response->bodyExceeded);
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].body, bytes);
    EXPECT_EQ(server_.requests()[0].header("X-Order"), "2");

    HttpsClientProcess untrusting(sim().runLoop(), bundledHelper());
    EXPECT_EQ(exchange(untrusting, post("/v1/report", "x")).failure, HttpsFailure::secureConnection);
    HttpsClientProcess elsewhere(sim().runLoop(), bundledHelper(), server_.authority(), "https://127.0.0.1:1");
    EXPECT_EQ(exchange(elsewhere, post("/v1/report", "x")).failure, HttpsFailure::secureConnection);
}

// The limits of the request hold in the helper: a body past its limit is cut one byte after it,
// in memory or in the file the request names (made by the helper, 0600).
TEST_F(HttpsClientProcessTest, TheBodyLimitAndTheBodyFileHoldThroughTheHelper) {
    respondWith([](const auto& request) { return Response{200, std::string(std::stoul(request.body), 'x'), {}}; });
    HttpsRequest capped = post("/body", "5000");
    capped.maximumBodySize = 1024;
    HttpsResult inMemory = exchange(client_, capped);
    ASSERT_TRUE(inMemory.response) << inMemory.detail;
    EXPECT_TRUE(inMemory.response->bodyExceeded);
    EXPECT_EQ(inMemory.response->body.size(), 1025u);

    const auto file = sim().home().temporary / "download";
    HttpsRequest toFile = post("/body", "1000");
    toFile.maximumBodySize = 1024;
    toFile.bodyFile = file;
    HttpsResult written = exchange(client_, toFile);
    ASSERT_TRUE(written.response) << written.detail;
    EXPECT_TRUE(written.response->body.empty());
    EXPECT_EQ(std::filesystem::file_size(file), 1000u);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A file that exists already is never written over.
    EXPECT_EQ(exchange(client_, toFile).failure, HttpsFailure::badRequest);
}

// A helper that cannot start fails the exchange on the next turn of the main loop, saying why;
// one that ends without a result fails it as a lost connection; a cancelled one never completes.
TEST_F(HttpsClientProcessTest, WithoutAWorkingHelperTheExchangeFailsSayingWhy) {
    struct Case {
        std::filesystem::path helper;
        HttpsFailure failure;
        const char* detail;
    };
    const Case cases[] = {
        {sim().root() / "Helpers" / "kestrune-https", HttpsFailure::cannotConnect, "cannot be started"},
        {"/bin/true", HttpsFailure::connectionLost, "ended with status 0 without an answer"},
        {"/bin/false", HttpsFailure::connectionLost, "ended with status 1 without an answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper.string());
        bool cancelledCompleted = false;
        {
            HttpsClientProcess broken(sim().runLoop(), c.helper);
            std::optional<HttpsResult> result;
            broken.send(post("/v1/report", "x"), [&](HttpsResult r) { result = std::move(r); });
            EXPECT_FALSE(result) << "completed inside send";
            ASSERT_TRUE(testing::pumpUntil(sim(), [&] { return result.has_value(); }));
            EXPECT_EQ(result->failure, c.failure);
            EXPECT_FALSE(result->response);
            EXPECT_NE(result->detail.find(c.detail), std::string::npos) << result->detail;

            auto task = broken.send(post("/v1/report", "x"), [&](HttpsResult) { cancelledCompleted = true; });
            task->cancel();
        }
        // The client waited for its helpers when it went; what they posted runs now.
        sim().settle();
        EXPECT_FALSE(cancelledCompleted);
    }
    EXPECT_EQ(server_.requests().size(), 0u);
}

// Cancelling ends the helper while the server still holds its answer, and the completion never
// runs; the next exchange goes through as usual.
TEST_F(HttpsClientProcessTest, CancellingEndsTheHelperAndTheCompletionNeverRuns) {
    respondWith([](const auto&) { return Response{200, "late", {}, 0, true}; });
    bool completed = false;
    // Left alone, the helper would wait for the answer far longer than the test waits for it to end.
    HttpsRequest held = post("/held", "x");
    held.idleTimeout = held.totalTimeout = 600;
    auto task = client_.send(held, [&](HttpsResult) { completed = true; });
    ASSERT_TRUE(testing::pumpUntil(sim(), [&] { return server_.requests().size() == 1; }));
    EXPECT_EQ(runningHelpers(), 1);
    task->cancel();
    EXPECT_TRUE(testing::pumpUntil(sim(), [] { return runningHelpers() == 0; }));
    server_.release();
    respondWith([](const auto&) { return Response{200, "now", {}}; });
    HttpsResult after = exchange(client_, post("/after", "y"));
    ASSERT_TRUE(after.response) << after.detail;
    EXPECT_EQ(after.response->body, "now");
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace kestrune
