/*
 * Keeps one usage flow in memory, applies its limits and turns it into JSON text and back. The
 * flow starts in enable, grows through enqueue, which takes only events carrying the current
 * flow's identifier, and shrinks through remove. Old events are dropped only when enable finds a
 * live flow or when enqueue or prune is called, since nothing here runs on a timer. The key names
 * and the shift of the start time must stay the same in encoded and decode.
 */
#include "AnalyticsCore/AnalyticsState.hpp"

#include "AnalyticsCore/AnalyticsJsonWriter.hpp"
#include "Platform/StrictJson.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kestrune {

bool AnalyticsState::isLive(double created, double now) {
    double age = now - created;
    // A NaN age fails both comparisons, so a flow with an unusable start counts as ended.
    return age >= 0 && age < kFlowLifetime;
}

std::int64_t AnalyticsState::dayNumber(double now) {
    // Truncates towards zero: 86399 gives day 0 and 86400 gives day 1. The finite test and the
    // clamp precede the cast because converting a double outside the int64 range is undefined.
    double day = std::trunc(now / 86400.0);
    if (!std::isfinite(day)) return 0;
    return static_cast<std::int64_t>(std::clamp(day, -9.0e18, 9.0e18));
}

bool AnalyticsState::enable(AnalyticsCohort cohort, double now) {
    // While the flow is live the given cohort is ignored and the stored one stays.
    if (flow_ && created_ && isLive(*created_, now)) {
        prune(now);
        return false;
    }
    flow_ = Uuid::random();
    created_ = now;
    cohort_ = cohort;
    queue_.clear();
    milestones_.clear();
    quotaDay_.reset();
    quotaCount_ = 0;
    return true;
}

void AnalyticsState::prune(double now) {
    std::erase_if(queue_, [now](const AnalyticsEvent& event) {
        double age = now - event.timestamp;
        // A negated range, so that an event with a NaN age is dropped too.
        return !(age >= -kNewestEvent && age < kOldestEvent);
    });
    if (queue_.size() > kQueueLimit) {
        // Cuts from the front, the events queued first whatever their timestamps: of 103 the first
        // 3 go.
        queue_.erase(queue_.begin(), queue_.end() - static_cast<std::ptrdiff_t>(kQueueLimit));
    }
}

void AnalyticsState::revoke() { *this = AnalyticsState(); }

bool AnalyticsState::enqueue(const AnalyticsEvent& event, bool once, double now) {
    prune(now);
    if (!flow_ || *flow_ != event.flow) return false;
    if (!created_ || !isLive(*created_, now)) return false;
    if (once && milestones_.count(event.name) != 0) return false;
    const std::int64_t day = dayNumber(now);
    // An unset day differs from every number, so the first event also starts a count; a day that
    // moves backwards resets it as well.
    if (quotaDay_ != day) {
        quotaDay_ = day;
        quotaCount_ = 0;
    }
    if (queue_.size() >= kQueueLimit || quotaCount_ >= kDailyQuota) return false;
    // Quota and milestone change only after every check has passed, so a refused event uses up
    // neither.
    queue_.push_back(event);
    ++quotaCount_;
    if (once) milestones_.insert(event.name);
    return true;
}

// Milestones and quota count stay, so removal frees room in the queue but not in the day's quota.
void AnalyticsState::remove(const std::unordered_set<Uuid>& ids) {
    std::erase_if(queue_, [&ids](const AnalyticsEvent& event) { return ids.count(event.id) != 0; });
}

std::optional<std::string> AnalyticsState::encoded() const {
    std::string text;
    text.reserve(200 + 520 * queue_.size());
    AnalyticsJsonWriter writer(text);
    writer.beginObject();
    if (flow_) writer.field("flow", flow_->string());
    if (created_) {
        writer.key("created");
        // Stored relative to the reference date; decode adds the same constant back.
        writer.number(*created_ - AnalyticsEvent::kReferenceDate);
    }
    if (cohort_) writer.field("cohort", rawValue(*cohort_));
    writer.key("queue");
    writer.beginArray();
    for (const auto& event : queue_) event.write(writer);
    writer.endArray();
    writer.key("milestones");
    writer.beginArray();
    for (auto name : milestones_) writer.text(rawValue(name));
    writer.endArray();
    if (quotaDay_) writer.field("quotaDay", *quotaDay_);
    writer.field("quotaCount", quotaCount_);
    writer.endObject();
    if (!writer.ok()) return std::nullopt;
    return text;
}

std::optional<AnalyticsState> AnalyticsState::decode(std::string_view bytes) {
    try {
        using namespace StrictJson;
        auto json = parse(bytes);
        // Filled locally, so a failure halfway through never hands out a partly read state.
        AnalyticsState state;
        if (const auto* value = optional(json, "flow")) {
            auto flow = Uuid::parse(string(*value));
            if (!flow) return std::nullopt;
            state.flow_ = *flow;
        }
        if (const auto* value = optional(json, "created")) state.created_ = number(*value) + AnalyticsEvent::kReferenceDate;
        if (const auto* value = optional(json, "cohort")) {
            state.cohort_ = enumeration<AnalyticsCohort>(*value, analyticsCohortFromRawValue);
        }
        for (const auto& event : array(required(json, "queue"))) state.queue_.push_back(AnalyticsEvent::fromJson(event));
        for (const auto& name : array(required(json, "milestones"))) {
            state.milestones_.insert(enumeration<AnalyticsName>(name, analyticsNameFromRawValue));
        }
        if (const auto* value = optional(json, "quotaDay")) state.quotaDay_ = integer(*value);
        state.quotaCount_ = integer(required(json, "quotaCount"));
        return state;
    } catch (const StrictJson::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace kestrune
