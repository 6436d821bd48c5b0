/*
 * Posts a batch of events as JSON and reduces whatever comes back to one yes or no. A batch that
 * cannot be sent goes through refuse, which answers false from the main loop, so callers see the
 * same delayed completion and cancellable task as for a real request. A real answer must come from
 * the requested address before accepts judges its status and body.
 */
#include "AnalyticsCore/AnalyticsTransport.hpp"

#include "AnalyticsCore/PostHogAnalyticsPayload.hpp"
#include "Platform/Platform.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

// A refusal made without a request: answered on the next turn unless cancelled first.
class Refusal final : public HttpsTask {
public:
    void cancel() override { *cancelled_ = true; }
    // Shared with the queued closure, which can therefore still read the flag after the task
    // itself has been released.
    std::shared_ptr<bool> cancelled_ = std::make_shared<bool>(false);
};

std::shared_ptr<HttpsTask> refuse(AnalyticsTransport::Completion done) {
    auto task = std::make_shared<Refusal>();
    // Queued rather than called directly, so that done does not run before post has returned its
    // task to the caller.
    Platform::current().mainLoop.async([cancelled = task->cancelled_, done = std::move(done)] {
        if (!*cancelled) done(false);
    });
    return task;
}

}  // namespace

AnalyticsTransport::AnalyticsTransport() : AnalyticsTransport(Platform::current().https) {}

std::shared_ptr<HttpsTask> AnalyticsTransport::post(const std::vector<AnalyticsEvent>& events,
                                                    const AnalyticsConfiguration& configuration, Completion done) const {
    auto url = configuration.batchURL();
    if (!url || events.empty()) return refuse(std::move(done));
    auto body = PostHogAnalyticsPayload::encode(events, configuration);
    if (!std::holds_alternative<std::string>(body)) return refuse(std::move(done));

    HttpsRequest request;
    request.method = "POST";
    request.url = *url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(std::get<std::string>(body));
    request.idleTimeout = kIdleTimeout;
    request.totalTimeout = kTotalTimeout;
    request.maximumBodySize = kMaximumAnswer;
    // The closure holds its own copy of the address and does not capture this, so the transport
    // and the configuration need not outlive the call.
    return client_.send(std::move(request), [url = *url, done = std::move(done)](HttpsResult result) {
        if (!result.response) return done(false);
        const HttpsResponse& response = *result.response;
        if (response.bodyExceeded || response.url.empty() || response.url != url) return done(false);
        done(accepts(response.status, response.body));
    });
}

bool AnalyticsTransport::accepts(int status, std::string_view body) {
    if (status != 200 || body.size() > kMaximumAnswer) return false;
    // With the last argument false, malformed JSON gives a discarded value instead of an
    // exception.
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return false;
    auto found = json.find("status");
    if (found == json.end()) return false;
    if (found->is_string()) return found->get_ref<const std::string&>() == "Ok";
    // 1 and 1.0 both pass; the JSON value true is not a number for this library and ends in false.
    if (found->is_number()) return found->get<double>() == 1.0;
    return false;
}

}  // namespace kestrune
