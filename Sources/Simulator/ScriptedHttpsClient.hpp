#pragma once

#include "Platform/HttpsClient.hpp"
#include "Platform/RunLoop.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

// The HTTPS client of the test platform, on virtual time: every request is recorded and answered
// from a script after the answer's delay on the run loop. An exchange left without an answer ends
// with `timedOut` once its idle time-out has passed; an answer slower than the total time-out ends
// it with `timedOut` at that time. Answers are held to the request's body limit as the real client
// holds them. Without any script every request fails with `cannotConnect`.
class ScriptedHttpsClient final : public HttpsClient {
public:
    struct Answer {
        HttpsResult result;
        double delay = 0.05;  // seconds until the answer arrives
    };
    // Answers a request, or none to leave it unanswered (a server that never replies).
    using Responder = std::function<std::optional<Answer>(const HttpsRequest&)>;

    explicit ScriptedHttpsClient(RunLoop& loop) : loop_(loop) {}

    std::shared_ptr<HttpsTask> send(HttpsRequest request, Completion completion) override;

    // Answers for the next requests, in order; when they are used up `setResponder`'s answers.
    void enqueue(Answer answer) { queued_.push_back(std::move(answer)); }
    void setResponder(Responder responder) { responder_ = std::move(responder); }

    // An answer from the address that was asked (the response's `url` left empty is filled in).
    static Answer reply(int status, std::string body = {}, double delay = 0.05);
    static Answer failure(HttpsFailure failure, double delay = 0.05);
    static Answer silence();  // no answer: the exchange times out

    // Every request sent, in order.
    const std::vector<HttpsRequest>& requests() const { return requests_; }
    // Exchanges neither finished nor cancelled.
    std::size_t openCount() const;
    int cancellations() const { return *cancellations_; }

private:
    struct Exchange;
    class Task;
    RunLoop& loop_;
    std::deque<Answer> queued_;
    Responder responder_;
    std::vector<HttpsRequest> requests_;
    std::vector<std::weak_ptr<Exchange>> exchanges_;
    std::shared_ptr<int> cancellations_ = std::make_shared<int>(0);
};

}  // namespace kestrune
