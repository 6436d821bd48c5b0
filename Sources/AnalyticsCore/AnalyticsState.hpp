#pragma once

#include "AnalyticsCore/AnalyticsEvent.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrune {

// The persisted memory of usage analytics: the current flow (a random identifier kept for at most
// 30 days), its start and cohort, the events waiting for delivery, the once-per-flow milestones
// already queued and the daily quota. Every rule on what may be queued lives in its operations;
// it does no input or output. Times are Unix seconds.
class AnalyticsState {
public:
    static constexpr double kFlowLifetime = 2592000;  // 30 days
    static constexpr double kOldestEvent = 604800;    // 7 days
    static constexpr double kNewestEvent = 60;        // ahead of now
    static constexpr std::size_t kQueueLimit = 100;
    static constexpr std::int64_t kDailyQuota = 100;

    // The empty state: no flow, nothing queued, quota count 0.
    AnalyticsState() = default;

    const std::optional<Uuid>& flow() const { return flow_; }
    const std::optional<double>& created() const { return created_; }
    const std::optional<AnalyticsCohort>& cohort() const { return cohort_; }
    const std::vector<AnalyticsEvent>& queue() const { return queue_; }
    const std::set<AnalyticsName>& milestones() const { return milestones_; }

    // Whether a flow that began at `created` is live at `now`: 0 ≤ now − created < 30 days. A
    // creation time in the future (a clock set back) is not live.
    static bool isLive(double created, double now);
    // Whole days since 1970-01-01 00:00:00 UTC.
    static std::int64_t dayNumber(double now);

    // Keeps a live flow (pruning its queue) and answers false; otherwise starts a new flow with
    // `cohort`, an empty queue, no milestones and a fresh quota, and answers true.
    bool enable(AnalyticsCohort cohort, double now);
    // Drops events older than 7 days or more than 60 s ahead, then all but the last 100.
    void prune(double now);
    // Back to the empty state.
    void revoke();
    // Queues an event of the live flow within the limits; `once` names are queued once per flow.
    bool enqueue(const AnalyticsEvent& event, bool once, double now);
    // Removes the queued events with these identifiers.
    void remove(const std::unordered_set<Uuid>& ids);

    bool operator==(const AnalyticsState&) const = default;

    // The stored form ("state.json"): compact JSON. None when it cannot be encoded.
    std::optional<std::string> encoded() const;
    // Takes the stored values as they are (no limit applied); none when anything is missing,
    // mistyped or unknown.
    static std::optional<AnalyticsState> decode(std::string_view bytes);

private:
    std::optional<Uuid> flow_;
    std::optional<double> created_;
    std::optional<AnalyticsCohort> cohort_;
    std::vector<AnalyticsEvent> queue_;
    std::set<AnalyticsName> milestones_;
    std::optional<std::int64_t> quotaDay_;
    std::int64_t quotaCount_ = 0;
};

}  // namespace kestrune
