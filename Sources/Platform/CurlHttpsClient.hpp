#pragma once

#include "Platform/HttpsClient.hpp"
#include "Platform/HttpsExchangeThreads.hpp"
#include "Platform/RunLoop.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The HTTPS client over libcurl. Each exchange runs on a thread of its own with a fresh handle
// (nothing is shared between exchanges: no cookies, no cache, no connection reuse), connects
// directly (no proxy), speaks only HTTPS, never follows a redirection and verifies the server's
// certificate. Completions are handed to the main run loop.
class CurlHttpsClient final : public HttpsClient {
public:
    struct Options {
        // A PEM file of certificates to trust instead of the system's (a test's own authority, or
        // a simulated session's for its own local server).
        std::optional<std::filesystem::path> trustedCertificates = std::nullopt;
        // When set, those certificates are trusted only for addresses of this origin
        // ("https://host:port", followed by "/" or nothing); every other address is verified
        // against the system's certificates.
        std::optional<std::string> trustedOrigin = std::nullopt;
    };

    explicit CurlHttpsClient(RunLoop& mainLoop) : CurlHttpsClient(mainLoop, Options{}) {}
    CurlHttpsClient(RunLoop& mainLoop, Options options);
    // Cancels every exchange in flight and waits for their threads.
    ~CurlHttpsClient() override;
    CurlHttpsClient(const CurlHttpsClient&) = delete;
    CurlHttpsClient& operator=(const CurlHttpsClient&) = delete;

    std::shared_ptr<HttpsTask> send(HttpsRequest request, Completion completion) override;

    // One exchange made on the calling thread, from start to end (the helper program's way).
    static HttpsResult exchangeNow(const HttpsRequest& request, const Options& options);

    // Whether the trusted certificates stand in for the system's for `url`.
    static bool trustsOwnCertificatesFor(const Options& options, const std::string& url);

private:
    struct Exchange;
    class Task;
    static HttpsResult perform(const HttpsRequest& request, Exchange& exchange, const Options& options);

    RunLoop& loop_;
    Options options_;
    // Declared last, so that its exchanges end and are joined before anything else goes.
    HttpsExchangeThreads<Exchange> threads_;
};

}  // namespace kestrune
