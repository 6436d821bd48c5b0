// Delivery of TelemetryService's outbox: one event per POST to the error-report endpoint, oldest
// first, with back-off after failures.
#include "Kestrune/Telemetry/TelemetryService.hpp"

#include "Kestrune/Telemetry/TelemetryConfiguration.hpp"
#include "Platform/Platform.hpp"
#include "Platform/RetryBackoff.hpp"
#include "Platform/ServiceAddress.hpp"

#include <algorithm>

#ifndef KESTRUNE_TELEMETRY_HOST
#define KESTRUNE_TELEMETRY_HOST ""
#endif

namespace kestrune {
namespace {

// The failure count stops here, and with it the wait that retryWait() derives from it; a seventh
// failure in a row waits by the same count as the sixth.
constexpr int kMaximumFailures = 6;
// Seconds between a settled event and the next, so a full outbox is sent in steps and not in one
// burst.
constexpr double kPauseAfterAnswer = 3;

}  // namespace

std::optional<std::string> TelemetryService::builtInEndpoint() {
    return ServiceAddress::https(KESTRUNE_TELEMETRY_HOST, kEndpointPath);
}

std::optional<std::string> TelemetryService::endpoint() const {
    // An override replaces only the built-in address; the bundled resource must still confirm it,
    // so without that resource nothing is sent.
    auto builtIn = endpointOverride_ ? endpointOverride_ : builtInEndpoint();
    if (!builtIn) return std::nullopt;
    auto resource = Platform::current().mainBundle.resource(kConfigurationResource, "json");
    if (!resource) return std::nullopt;
    auto bytes = read(*resource, kConfigurationLimit);
    if (!bytes) return std::nullopt;
    return TelemetryConfiguration::confirmedEndpoint(*bytes, *builtIn);
}

void TelemetryService::flush() {
    // A non-null upload_ marks an upload in flight, which keeps sending to one event at a time.
    // Returning is enough in each case here, as the sampler calls again on its next tick.
    if (!automatic || upload_) return;
    Platform& platform = Platform::current();
    if (platform.clock.uptime() < nextRetry_ || outbox_.events.empty()) return;
    // A copy, because the queue can change during the upload. The original stays queued until an
    // answer settles it, so an interrupted upload loses no event.
    TelemetryEvent event = outbox_.events.front();
    auto url = endpoint();
    if (!url) return;

    auto upload = std::make_shared<Upload>();
    upload_ = upload;
    std::weak_ptr<TelemetryService> weak = weak_from_this();
    Uuid id = event.id;
    upload->request = post(event, *url, [weak, upload, id](Delivery result) {
        auto self = weak.lock();
        // The flag is needed besides cancelling the request: post() returns no task for an event
        // it rejects itself, and its queued callback still runs after cancelUpload().
        if (!self || upload->cancelled) return;
        self->finishUpload(id, result);
    });
}

void TelemetryService::finishUpload(const Uuid& id, Delivery result) {
    Platform& platform = Platform::current();
    if (result == Delivery::retry) {
        failures_ = std::min(failures_ + 1, kMaximumFailures);
        nextRetry_ = platform.clock.uptime() + retryWait(failures_);
    } else {
        // Delivered and rejected events both leave the queue, since sending a rejected one again
        // would block those behind it. Removal goes by id, as the event need not be at the front
        // any more.
        outbox_.remove(id);
        failures_ = 0;
        nextRetry_ = platform.clock.uptime() + kPauseAfterAnswer;
        logger_.info("Diagnostic delivery completed: %{bool,public}d", {result == Delivery::delivered});
    }
    writeBoth();
    upload_.reset();
}

void TelemetryService::cancelUpload() {
    if (!upload_) return;
    // Set on the object the callback shares, which outlives the reset of upload_ below.
    upload_->cancelled = true;
    if (upload_->request) upload_->request->cancel();
    upload_.reset();
}

std::shared_ptr<HttpsTask> TelemetryService::post(const TelemetryEvent& event, const std::string& url,
                                                  std::function<void(Delivery)> done) const {
    Platform& platform = Platform::current();
    auto body = event.encoded(false);
    if (!body || body->size() > kReportLimit) {
        // Never sendable: it leaves the queue without a request, as the endpoint would refuse it.
        platform.mainLoop.async([done = std::move(done)] { done(Delivery::rejected); });
        return nullptr;
    }
    HttpsRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(*body);
    request.idleTimeout = 8;
    request.totalTimeout = 12;
    request.maximumBodySize = kAnswerLimit;
    // Id and address are captured by value, because the answer comes after the caller's event and
    // string may be gone.
    Uuid id = event.id;
    return platform.https.send(std::move(request), [url, id, done = std::move(done)](HttpsResult result) {
        done(delivery(result, url, id));
    });
}

TelemetryService::Delivery TelemetryService::delivery(const HttpsResult& result, const std::string& url, const Uuid& id) {
    if (!result.response) return Delivery::retry;
    const HttpsResponse& response = *result.response;
    // An answer from another address, for example after a redirect, says nothing about this event.
    if (response.url.empty() || response.url != url) return Delivery::retry;
    if (response.bodyExceeded || response.body.size() > kAnswerLimit) return Delivery::retry;
    if (response.status == 200 || response.status == 201) {
        auto ack = TelemetryAck::decode(response.body);
        auto acknowledged = ack ? Uuid::parse(ack->id) : std::nullopt;
        // Success needs the event's own id in the answer. A 200 with another id or an unreadable
        // body falls through to a retry, so a page from some other server does not empty the
        // queue.
        if (acknowledged && *acknowledged == id) return Delivery::delivered;
    }
    // These statuses refuse the content itself, and the same body would be refused again; others,
    // such as 500, may pass and are retried.
    if (response.status == 400 || response.status == 413) return Delivery::rejected;
    return Delivery::retry;
}

}  // namespace kestrune

#undef KESTRUNE_TELEMETRY_HOST
