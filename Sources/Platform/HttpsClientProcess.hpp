#pragma once

#include "Platform/HttpsClient.hpp"
#include "Platform/HttpsExchangeThreads.hpp"
#include "Platform/RunLoop.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The HTTPS client of the bundle's helper program (kestrune-https, Bundle::helperPath: libcurl with
// its TLS and the libraries under it, CurlHttpsClient), which makes each exchange in a process of
// its own and ends with it, so that the application never maps those libraries, not even after an
// exchange. The request goes to the helper's standard input and the result comes back on its
// standard output (HttpsExchangeCodec); a thread of this client waits for each helper and hands
// the completion to the main run loop. Cancelling ends the helper. When the helper cannot be
// started, or ends without a result, the exchange fails (`cannotConnect`, `connectionLost`) and
// the detail says why.
class HttpsClientProcess final : public HttpsClient {
public:
    static constexpr const char* kHelperName = "kestrune-https";

    // `trustedCertificates` and `trustedOrigin` are CurlHttpsClient's options, passed on to the
    // helper.
    HttpsClientProcess(RunLoop& mainLoop, std::filesystem::path helper,
                       std::optional<std::filesystem::path> trustedCertificates = std::nullopt,
                       std::optional<std::string> trustedOrigin = std::nullopt);
    // Ends every helper still at work and waits for their threads.
    ~HttpsClientProcess() override;
    HttpsClientProcess(const HttpsClientProcess&) = delete;
    HttpsClientProcess& operator=(const HttpsClientProcess&) = delete;

    std::shared_ptr<HttpsTask> send(HttpsRequest request, Completion completion) override;
    // The trust of the exchanges sent from now on, as the constructor takes it. Main thread.
    void trust(std::optional<std::filesystem::path> trustedCertificates, std::optional<std::string> trustedOrigin);

    // The helper's arguments for these options.
    static std::vector<std::string> helperArguments(const std::optional<std::filesystem::path>& trustedCertificates,
                                                    const std::optional<std::string>& trustedOrigin);

private:
    struct Exchange;
    class Task;

    RunLoop& loop_;
    std::filesystem::path helper_;
    std::vector<std::string> arguments_;
    // Declared last, so that its exchanges end and are joined before anything else goes.
    HttpsExchangeThreads<Exchange> threads_;
};

}  // namespace kestrune
