#pragma once

#include "Platform/HttpsClient.hpp"
#include "Platform/RunLoop.hpp"

#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

    // Whether the trusted certificates stand in for the system's for `url`.
    static bool trustsOwnCertificatesFor(const Options& options, const std::string& url);

private:
    struct Exchange;
    class Task;
    struct Worker {
        std::thread thread;
        std::shared_ptr<Exchange> exchange;
    };
    static HttpsResult perform(const HttpsRequest& request, Exchange& exchange, const Options& options);
    void reapFinished();

    RunLoop& loop_;
    Options options_;
    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace kestrune
