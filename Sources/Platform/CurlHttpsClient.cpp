/*
 * Performs HTTPS requests with one libcurl handle each and delivers the results through the run
 * loop. send() creates an Exchange that the worker, the returned task and the queued completion
 * share; perform() runs the transfer, and curl's callbacks fill the Exchange. exchangeNow() does
 * the same work on the caller's thread, without a completion. Cancelling only sets an atomic flag:
 * the progress callback polls it to stop the transfer, and the queued step checks it before
 * calling the completion. The response itself has no lock, as only the performing thread touches
 * it before it is moved into the result.
 */
#include "Platform/CurlHttpsClient.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>

namespace kestrune {

struct CurlHttpsClient::Exchange {
    explicit Exchange(Completion completion) : completion(std::move(completion)) {}
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    Completion completion;  // touched on the main thread only
    HttpsResponse response;
    // Sets the same flag as Task::cancel(), so a running transfer stops at its next progress call.
    void end() { cancelled.store(true); }
    std::size_t maximumBodySize = 0;
    bool capped = false;
    int bodyFile = -1;        // where the body goes, when the request names a file
    std::size_t written = 0;  // bytes written there
};

class CurlHttpsClient::Task final : public HttpsTask {
public:
    // Sharing the Exchange keeps cancel() valid after the transfer has ended. Dropping the task
    // does not cancel anything.
    explicit Task(std::shared_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {}
    void cancel() override { exchange_->cancelled.store(true); }

private:
    std::shared_ptr<Exchange> exchange_;
};

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    // Without this, curl_easy_init would do the global setup itself, possibly on several threads
    // at once, which not every libcurl build allows.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long milliseconds(double seconds) {
    // curl reads a timeout of 0 as "no limit" or "use the default", so the result is at least 1.
    // Zero, negative, infinite and undefined values give 1, and 0.0004 seconds rounds up to 1.
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    return static_cast<long>(std::ceil(seconds * 1000.0));
}

HttpsFailure failureFor(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_FUNCTION_ARGUMENT: return HttpsFailure::badRequest;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return HttpsFailure::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return HttpsFailure::timedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return HttpsFailure::secureConnection;
    // Whatever has no case of its own ends here, including an aborted transfer and a body file
    // that could not be written.
    default: return HttpsFailure::connectionLost;
    }
}

}  // namespace

CurlHttpsClient::CurlHttpsClient(RunLoop& mainLoop, Options options)
    : loop_(mainLoop), options_(std::move(options)) {
    initialiseCurlOnce();
}

CurlHttpsClient::~CurlHttpsClient() = default;

std::shared_ptr<HttpsTask> CurlHttpsClient::send(HttpsRequest request, Completion completion) {
    auto exchange = std::make_shared<Exchange>(std::move(completion));
    auto task = std::make_shared<Task>(exchange);
    Options options = options_;
    // The worker gets a copy of the options and the loop's address and never reaches through this
    // client, but the loop must outlive the worker.
    RunLoop* loop = &loop_;
    threads_.start(exchange, [exchange, request = std::move(request), options, loop] {
        HttpsResult result = perform(request, *exchange, options);
        loop->async([exchange, result = std::move(result)]() mutable {
            // cancel() may come after the transfer ended but before this step runs, so the flag is
            // checked again here.
            if (exchange->cancelled.load() || !exchange->completion) return;
            // Moved out first, so that the Exchange, which a kept task holds on to, no longer owns
            // what the completion captured.
            auto completion = std::move(exchange->completion);
            completion(std::move(result));
        });
        exchange->finished.store(true);
    });
    return task;
}

HttpsResult CurlHttpsClient::exchangeNow(const HttpsRequest& request, const Options& options) {
    initialiseCurlOnce();
    Exchange exchange(nullptr);
    return perform(request, exchange, options);
}

bool CurlHttpsClient::trustsOwnCertificatesFor(const Options& options, const std::string& url) {
    if (!options.trustedCertificates) return false;
    if (!options.trustedOrigin) return true;
    const std::string& origin = *options.trustedOrigin;
    // The origin must be followed by "/" or by nothing. A plain prefix test would also accept a
    // longer host name or an added port.
    if (url.compare(0, origin.size(), origin) != 0) return false;
    return url.size() == origin.size() || url[origin.size()] == '/';
}

HttpsResult CurlHttpsClient::perform(const HttpsRequest& request, Exchange& exchange, const Options& options) {
    if (request.method != "GET" && request.method != "POST") {
        return HttpsResult::failed(HttpsFailure::badRequest, "unsupported method " + request.method);
    }
    std::string_view url = request.url;
    if (url.size() < 8 || url.substr(0, 8) != "https://") {
        return HttpsResult::failed(HttpsFailure::badRequest, "not an https address");
    }
    CURL* curl = curl_easy_init();
    if (!curl) return HttpsResult::failed(HttpsFailure::connectionLost, "no transfer handle");

    exchange.maximumBodySize = request.maximumBodySize;
    // Closes the descriptor on every way out. The file stays on disk, even when the transfer
    // fails.
    struct BodyFile {
        int fd = -1;
        ~BodyFile() {
            if (fd >= 0) ::close(fd);
        }
    } bodyFile;
    if (request.bodyFile) {
        // Exclusive creation never overwrites: an existing path, even a symbolic link, fails the
        // request before any connection is made.
        bodyFile.fd = ::open(request.bodyFile->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (bodyFile.fd < 0) {
            curl_easy_cleanup(curl);
            return HttpsResult::failed(HttpsFailure::badRequest, "the body file cannot be made");
        }
        exchange.bodyFile = bodyFile.fd;
    }
    char errors[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // A header name without a value removes the header. curl could otherwise send "Expect:
    // 100-continue" with a larger POST and wait for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A redirect comes back to the caller as the answer, so the certificate choice below, made for
    // request.url, covers the whole transfer.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Keeps curl from using signals for timeouts, which is not workable with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (trustsOwnCertificatesFor(options, request.url)) {
        // The given file replaces the default authorities for this transfer, and the null CAPATH
        // keeps the default directory from adding its own. Peer and host checks stay on.
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.trustedCertificates->c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    const long total = milliseconds(request.totalTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total);
    // Connecting may take no longer than the shorter limit: 60 seconds in total and 10 idle give
    // 10000 ms.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(total, milliseconds(request.idleTimeout)));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The transfer times out after this many seconds below 1 byte per second. curl takes whole
    // seconds here and 0 would turn the check off, so 2.5 becomes 3 and 0 becomes 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(std::ceil(std::max(0.0, request.idleTimeout)))));
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. curl does not copy POSTFIELDS, so
        // request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    using WriteFunction = std::size_t (*)(char*, std::size_t, std::size_t, void*);
    // curl_easy_setopt is variadic, so the lambda must first become a plain function pointer; it
    // can capture nothing and gets the Exchange through `context`.
    WriteFunction onBody = [](char* data, std::size_t size, std::size_t count, void* context) -> std::size_t {
        auto& exchange = *static_cast<Exchange*>(context);
        std::size_t bytes = size * count;
        if (exchange.bodyFile >= 0) {
            // Leaves room for one byte past the limit, which is how an oversized body is noticed.
            // With a limit of 100, 95 bytes written and 20 arriving, room is 6, the file ends at
            // 101 bytes and the transfer stops.
            const std::size_t room = exchange.maximumBodySize + 1 - exchange.written;
            const std::size_t take = std::min(bytes, room);
            for (std::size_t done = 0; done < take;) {
                const auto n = ::write(exchange.bodyFile, data + done, take - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return 0;  // stops the transfer: the file cannot take the body
                done += static_cast<std::size_t>(n);
            }
            exchange.written += take;
            if (exchange.written > exchange.maximumBodySize) {
                exchange.response.bodyExceeded = true;
                // Marks the coming write error as deliberate, so that the answer is still
                // delivered. A failed write to the file leaves this false and becomes a failure.
                exchange.capped = true;
                return 0;
            }
            return bytes;
        }
        if (!appendCappedBody(exchange.response, std::string_view(data, bytes), exchange.maximumBodySize)) {
            exchange.capped = true;
            return 0;  // stops the transfer
        }
        return bytes;
    };
    WriteFunction onHeader = [](char* data, std::size_t size, std::size_t count, void* context) -> std::size_t {
        auto& exchange = *static_cast<Exchange*>(context);
        std::size_t bytes = size * count;
        // curl's header data has no terminating zero, so its length must be used. The blank line
        // that ends the headers has no colon and is skipped.
        std::string_view line(data, bytes);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.substr(0, 5) == "HTTP/") {
            exchange.response.headers.clear();  // a new answer begins (an interim one ended)
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            exchange.response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        return bytes;
    };
    using ProgressFunction = int (*)(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    ProgressFunction onProgress = [](void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        return static_cast<Exchange*>(context)->cancelled.load() ? 1 : 0;
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    // curl calls the progress function only with this set to 0; otherwise cancel() could not stop
    // a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl_easy_perform(curl);
    HttpsResult result;
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && exchange.capped)) {
        long status = 0;
        char* effective = nullptr;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
        exchange.response.status = static_cast<int>(status);
        // The address belongs to the handle, so it is copied before the cleanup below.
        exchange.response.url = effective ? effective : "";
        result = status > 0 ? HttpsResult::answered(std::move(exchange.response))
                            : HttpsResult::failed(HttpsFailure::connectionLost, "no HTTP answer");
    } else {
        // The buffer was zeroed at the start, so an empty one means curl gave no detail and the
        // general text for the code is used.
        result = HttpsResult::failed(failureFor(code), errors[0] ? errors : curl_easy_strerror(code));
    }
    // curl keeps only a pointer to this list, so it must not be freed before the transfer is over.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace kestrune
