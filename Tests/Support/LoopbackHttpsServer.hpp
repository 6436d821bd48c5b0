#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::testing {

// An HTTPS server on 127.0.0.1 (a free port) for tests of the real HTTPS client, with a certificate
// authority and a server certificate made afresh at start (OpenSSL). Clients trust it through the
// authority's PEM file. Every request goes to one handler, on the server's own thread.
class LoopbackHttpsServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string header(const std::string& name) const;  // "" when absent; any letter case
    };
    struct Response {
        int status = 200;
        std::string body = {};
        std::vector<std::pair<std::string, std::string>> headers = {};
        double delay = 0;   // real seconds before the answer (for time-out tests only)
        bool hold = false;  // the answer waits until `release()` (or the server stops)
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpsServer(Handler handler);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // "https://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    int port() const;
    // The PEM file of the authority that signed the server's certificate.
    std::filesystem::path authority() const;
    // Every request received so far, in order.
    std::vector<Request> requests() const;
    // Lets held answers go.
    void release();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestrune::testing
