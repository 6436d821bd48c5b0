// The entry point of the bundle's HTTPS module (see HttpsClientModule): libcurl's client.
#include "Platform/CurlHttpsClient.hpp"
#include "Platform/HttpsClientModule.hpp"
#include <type_traits>

extern "C" __attribute__((visibility("default"))) kestrune::HttpsClient* kestrune_make_https_client(
    kestrune::RunLoop& mainLoop, const char* trustedCertificates, const char* trustedOrigin) {
    kestrune::CurlHttpsClient::Options options;
    if (trustedCertificates) options.trustedCertificates = std::filesystem::path(trustedCertificates);
    if (trustedOrigin) options.trustedOrigin = std::string(trustedOrigin);
    return new kestrune::CurlHttpsClient(mainLoop, options);
}

// The entry point has the type the loader expects.
static_assert(std::is_same_v<decltype(&kestrune_make_https_client), kestrune::HttpsClientModule::Entry>);
