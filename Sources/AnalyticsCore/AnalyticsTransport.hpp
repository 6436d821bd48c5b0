#pragma once

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "AnalyticsCore/AnalyticsEvent.hpp"
#include "Platform/HttpsClient.hpp"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrune {

// Sends one batch of analytics events to the batch URL of the configuration and decides whether
// the analytics service took it. Every exchange goes through the platform's HTTPS client, which
// keeps no cookies or cache, follows no redirect and does not wait for the network; an exchange
// waits at most 8 s for further data and takes at most 12 s in all. The only header set is
// "Content-Type: application/json". Keeps nothing between calls.
class AnalyticsTransport {
public:
    static constexpr double kIdleTimeout = 8;
    static constexpr double kTotalTimeout = 12;
    static constexpr std::size_t kMaximumAnswer = 2048;

    using Completion = std::function<void(bool accepted)>;

    // Over the installed platform's HTTPS client.
    AnalyticsTransport();
    explicit AnalyticsTransport(HttpsClient& client) : client_(client) {}

    // Posts the events (1 to 20) as one batch. `done` runs later on the main thread with true only
    // for an accepted answer from the batch URL itself; every failure (no batch URL, no events, a
    // body that cannot be made, no answer, an answer over 2,048 bytes, another address) is false,
    // and nothing is sent when the body cannot be made. After the returned task is cancelled `done`
    // never runs. Main thread only.
    std::shared_ptr<HttpsTask> post(const std::vector<AnalyticsEvent>& events,
                                    const AnalyticsConfiguration& configuration, Completion done) const;

    // Whether an answer accepts the batch: status 200 and a body of at most 2,048 bytes holding a
    // JSON object whose "status" is the text "Ok" or the number 1.
    static bool accepts(int status, std::string_view body);

private:
    HttpsClient& client_;
};

}  // namespace kestrune
