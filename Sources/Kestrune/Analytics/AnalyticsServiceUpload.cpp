// Uploads of AnalyticsService's queue: the oldest 20 events per batch, one batch at a time, 2 s
// apart after a success and 30 s doubling to 1920 s after failures, on the uptime clock.
#include "Kestrune/Analytics/AnalyticsService.hpp"

#include "Platform/Platform.hpp"
#include "Platform/RetryBackoff.hpp"

#include <algorithm>
#include <unordered_set>

namespace kestrune {
namespace {

constexpr double kPauseAfterSuccess = 2;

}  // namespace

void AnalyticsService::flush() {
    if (!enabled || upload_) return;
    Platform& platform = Platform::current();
    if (platform.clock.uptime() < retryAfter_ || !configuration_ || !configuration_->batchURL()) return;
    const auto& queue = state_.queue();
    if (queue.empty() || !state_.flow()) return;
    // Stored events were decoded as written: they leave only within the rules they were made by.
    std::vector<AnalyticsEvent> batch;
    for (std::size_t i = 0; i < std::min(queue.size(), kBatchSize); ++i) batch.push_back(queue[i].cleaned());
    const Uuid flow = *state_.flow();

    auto upload = std::make_shared<Upload>();
    upload_ = upload;
    std::weak_ptr<AnalyticsService> weak = weak_from_this();
    std::unordered_set<Uuid> ids;
    for (const auto& event : batch) ids.insert(event.id);
    upload->task = transport_.post(batch, *configuration_, [weak, upload, flow, ids = std::move(ids)](bool accepted) {
        auto self = weak.lock();
        if (!self || upload->cancelled || self->upload_ != upload) return;
        self->finishUpload(flow, ids, accepted);
    });
}

void AnalyticsService::finishUpload(const Uuid& flow, const std::unordered_set<Uuid>& ids, bool accepted) {
    upload_.reset();
    if (!enabled) return;
    // The answer for a flow that has been replaced meanwhile is dropped.
    if (state_.flow() != flow) return;
    const double uptime = Platform::current().clock.uptime();
    if (accepted) {
        state_.remove(ids);
        failures_ = 0;
        retryAfter_ = uptime + kPauseAfterSuccess;
        logger_.info("Product analytics batch accepted");
    } else {
        failures_ = std::min(failures_ + 1, kMaximumFailures);
        retryAfter_ = uptime + retryWait(failures_);
    }
    persist();
}

void AnalyticsService::cancelUpload() {
    if (!upload_) return;
    upload_->cancelled = true;
    if (upload_->task) upload_->task->cancel();
    upload_.reset();
}

}  // namespace kestrune
