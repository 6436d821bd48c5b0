#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// One HTTPS exchange as the system makes it: an ephemeral session of its own, no cookies sent or
// kept, nothing cached, redirections never followed (a redirect answer is the answer), nothing but
// "https:" addresses.
struct HttpsRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // in order; "Name", "value"
    std::string body;                                          // sent with POST
    double idleTimeout = 8;    // seconds without any progress end the exchange (connecting included)
    double totalTimeout = 12;  // seconds for the whole exchange
    // The answer's body is read as it arrives and reading stops once it holds more than this many
    // bytes; the answer then reports `bodyExceeded` and keeps the first `maximumBodySize` + 1 bytes.
    std::size_t maximumBodySize = 1024 * 1024;
    // When set, the answer's body goes into this new file (made 0600; a path that exists already
    // fails the exchange as `badRequest`) instead of `HttpsResponse::body`, under the same limit.
    std::optional<std::filesystem::path> bodyFile;
};

struct HttpsResponse {
    int status = 0;
    std::string url;  // the address that answered; redirects are not followed, so the request's
    std::vector<std::pair<std::string, std::string>> headers;  // names as the server wrote them
    std::string body;
    bool bodyExceeded = false;

    // The first header of that name, compared without regard to ASCII case.
    std::optional<std::string> header(std::string_view name) const;
};

// Why an exchange gave no answer.
enum class HttpsFailure {
    cannotConnect,  // no connection could be made (host, port, refused, network)
    timedOut,       // the idle or the total time-out passed
    secureConnection,  // the TLS handshake or the server's certificate failed
    connectionLost,    // the connection closed before a whole answer arrived
    badRequest,        // not an "https:" address, or a request the client cannot make
};
const char* toString(HttpsFailure failure);

// An answer, or the reason there is none.
struct HttpsResult {
    std::optional<HttpsResponse> response;
    std::optional<HttpsFailure> failure;  // set exactly when `response` is not
    std::string detail;                   // the transport's own words, for logs that may show them

    static HttpsResult answered(HttpsResponse response) { return {std::move(response), std::nullopt, {}}; }
    static HttpsResult failed(HttpsFailure failure, std::string detail = {}) {
        return {std::nullopt, failure, std::move(detail)};
    }
};

// An exchange in flight.
class HttpsTask {
public:
    virtual ~HttpsTask() = default;
    // Stops the exchange. Called on the main thread; once it returns, the completion never runs.
    virtual void cancel() = 0;
};

// The platform's HTTPS client. `send` is called on the main thread and returns at once; the
// completion runs later on the main thread with the result (never when the task was cancelled).
class HttpsClient {
public:
    using Completion = std::function<void(HttpsResult)>;
    virtual ~HttpsClient() = default;
    virtual std::shared_ptr<HttpsTask> send(HttpsRequest request, Completion completion) = 0;
};

// Keeps at most `maximumBodySize` + 1 bytes of an answer's body, as a client reading it in pieces
// does: appends `piece` and answers false once the body holds more than the limit (stop reading).
bool appendCappedBody(HttpsResponse& response, std::string_view piece, std::size_t maximumBodySize);

}  // namespace kestrune
