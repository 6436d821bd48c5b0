/*
 * Settles the outcome of each request at the moment it is sent and delivers it later through the
 * run loop. `send` picks an answer, turns it into a time-out or fits it to the request's limits,
 * then schedules one callback. That callback and the returned task share an `Exchange`, whose
 * `done` flag lets whichever acts first, delivery or cancelling, shut out the other.
 */
#include "Simulator/ScriptedHttpsClient.hpp"

#include "Platform/Files.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

struct ScriptedHttpsClient::Exchange {
    Completion completion;
    bool done = false;
};

class ScriptedHttpsClient::Task final : public HttpsTask {
public:
    Task(std::shared_ptr<Exchange> exchange, std::shared_ptr<int> cancellations)
        : exchange_(std::move(exchange)), cancellations_(std::move(cancellations)) {}
    void cancel() override {
        if (exchange_->done) return;
        exchange_->done = true;
        // Releases whatever the completion captured now, since the scheduled callback still holds
        // the exchange until its delay has passed.
        exchange_->completion = nullptr;
        ++*cancellations_;
    }

private:
    std::shared_ptr<Exchange> exchange_;
    std::shared_ptr<int> cancellations_;
};

ScriptedHttpsClient::Answer ScriptedHttpsClient::reply(int status, std::string body, double delay) {
    HttpsResponse response;
    response.status = status;
    response.body = std::move(body);
    return Answer{HttpsResult::answered(std::move(response)), delay};
}

ScriptedHttpsClient::Answer ScriptedHttpsClient::failure(HttpsFailure failure, double delay) {
    return Answer{HttpsResult::failed(failure, "scripted"), delay};
}

ScriptedHttpsClient::Answer ScriptedHttpsClient::silence() {
    // The infinite delay is what counts here: `send` takes its time-out branch and replaces this
    // result.
    return Answer{HttpsResult::failed(HttpsFailure::timedOut, "no answer"), INFINITY};
}

std::size_t ScriptedHttpsClient::openCount() const {
    return static_cast<std::size_t>(std::count_if(exchanges_.begin(), exchanges_.end(), [](const auto& weak) {
        // The lock fails once both the scheduled callback and the caller's task have let go of the
        // exchange.
        auto exchange = weak.lock();
        return exchange && !exchange->done;
    }));
}

std::shared_ptr<HttpsTask> ScriptedHttpsClient::send(HttpsRequest request, Completion completion) {
    requests_.push_back(request);
    std::optional<Answer> answer;
    if (!queued_.empty()) {
        answer = std::move(queued_.front());
        queued_.pop_front();
    } else if (responder_) {
        answer = responder_(request);
    } else {
        answer = failure(HttpsFailure::cannotConnect, 0);
    }
    if (!answer) answer = silence();

    // What arrives, and when: an answer later than the time-outs allow becomes a time-out.
    double limit = std::max(0.0, std::min(request.idleTimeout, request.totalTimeout));
    double delay = std::max(0.0, answer->delay);
    HttpsResult result = std::move(answer->result);
    // With an idle time-out of 10, a total of 30 and a delay of 12, the limit is 10 and the
    // failure arrives at 10. A delay equal to the limit still gets its answer.
    if (!std::isfinite(delay) || delay > limit) {
        delay = limit;
        result = HttpsResult::failed(HttpsFailure::timedOut, "timed out");
    } else if (result.response) {
        HttpsResponse capped = *result.response;
        capped.body.clear();
        capped.bodyExceeded = false;
        appendCappedBody(capped, result.response->body, request.maximumBodySize);
        if (capped.url.empty()) capped.url = request.url;
        if (request.bodyFile) {
            // The body goes into the new file the request names, as the real client writes it.
            std::error_code error;
            // `symlink_status` does not follow links, so even a dangling link counts as an
            // existing file and fails the request.
            if (std::filesystem::symlink_status(*request.bodyFile, error).type() != std::filesystem::file_type::not_found ||
                !Files::writeAtomically(*request.bodyFile, capped.body, 0600)) {
                result = HttpsResult::failed(HttpsFailure::badRequest, "the body file cannot be made");
            } else {
                capped.body.clear();
                result.response = std::move(capped);
            }
        } else {
            result.response = std::move(capped);
        }
    }

    auto exchange = std::make_shared<Exchange>();
    exchange->completion = std::move(completion);
    exchanges_.push_back(exchange);
    loop_.asyncAfter(delay, [exchange, result = std::move(result)]() mutable {
        if (exchange->done) return;
        // Marked done and emptied before the call, so a completion that cancels its own task
        // changes nothing and `openCount` no longer includes this exchange.
        exchange->done = true;
        auto completion = std::move(exchange->completion);
        if (completion) completion(std::move(result));
    });
    return std::make_shared<Task>(exchange, cancellations_);
}

}  // namespace kestrune
