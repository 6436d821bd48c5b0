// The bundle's HTTPS helper (see HttpsClientProcess): reads one request from its standard input,
// makes the exchange with libcurl's client and writes the result to its standard output.
//
//   kestrune-https [--trust CERTIFICATES.pem] [--trust-origin https://host:port]
#include "Platform/CurlHttpsClient.hpp"
#include "Platform/HttpsExchangeCodec.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A request holds at most its body and a little around it; nothing the application sends comes
// near this.
constexpr std::size_t kLargestRequest = 256 * 1024 * 1024;

int fail(const std::string& why) {
    std::fprintf(stderr, "kestrune-https: %s\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The application may stop listening (a cancelled exchange): writing then fails, quietly.
    std::signal(SIGPIPE, SIG_IGN);
    kestrune::CurlHttpsClient::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return fail("missing value after " + option);
        if (option == "--trust") {
            options.trustedCertificates = std::filesystem::path(argv[++i]);
        } else if (option == "--trust-origin") {
            options.trustedOrigin = std::string(argv[++i]);
        } else {
            return fail("unknown option " + option);
        }
    }
    std::string input;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("the request cannot be read");
        if (n == 0) break;
        input.append(buffer, static_cast<std::size_t>(n));
        if (input.size() > kLargestRequest) return fail("the request is too large");
    }
    const auto request = kestrune::HttpsExchangeCodec::decodeRequest(input);
    if (!request) return fail("the request is malformed");
    const std::string output = kestrune::HttpsExchangeCodec::encode(kestrune::CurlHttpsClient::exchangeNow(*request, options));
    for (std::size_t written = 0; written < output.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, output.data() + written, output.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 1;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}
