#pragma once

#include "Platform/HttpsClient.hpp"
#include "Platform/RunLoop.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

// The HTTPS client of a shared module of the bundle (libcurl with its TLS and the libraries under
// it: CurlHttpsClient), loaded when the first exchange is sent, so that a session that sends no
// report and looks for no update never maps them. When the module cannot be loaded, every
// exchange fails with `cannotConnect` on the next turn of the main loop and the detail says why.
class HttpsClientModule final : public HttpsClient {
public:
    // The module's entry point: makes a client that hands completions to `mainLoop` and trusts the
    // certificates of the PEM file `trustedCertificates` instead of the system's when not null,
    // for addresses of `trustedOrigin` alone when that is not null either (CurlHttpsClient's
    // options).
    static constexpr const char* kEntryPoint = "kestrune_make_https_client";
    using Entry = HttpsClient* (*)(RunLoop& mainLoop, const char* trustedCertificates, const char* trustedOrigin);

    HttpsClientModule(RunLoop& mainLoop, std::filesystem::path module,
                      std::optional<std::filesystem::path> trustedCertificates = std::nullopt,
                      std::optional<std::string> trustedOrigin = std::nullopt);
    // Cancels every exchange in flight through the loaded client; the module stays mapped.
    ~HttpsClientModule() override;
    HttpsClientModule(const HttpsClientModule&) = delete;
    HttpsClientModule& operator=(const HttpsClientModule&) = delete;

    std::shared_ptr<HttpsTask> send(HttpsRequest request, Completion completion) override;
    // Whether the module was loaded (by a first exchange).
    bool loaded() const;

    // The module's place in a bundle whose executable is `executable` (Contents/MacOS/...).
    static std::filesystem::path modulePath(const std::filesystem::path& executable);

private:
    // The loaded client, loading the module on the first call; null when it cannot be loaded.
    HttpsClient* client();

    RunLoop& loop_;
    std::filesystem::path module_;
    std::optional<std::filesystem::path> trustedCertificates_;
    std::optional<std::string> trustedOrigin_;
    mutable std::mutex lock_;
    bool tried_ = false;
    std::unique_ptr<HttpsClient> client_;
    std::string problem_;
};

}  // namespace kestrune
