/*
 * Checks the state that holds queued analytics events together with the flow they belong to. A
 * call to enable starts or keeps a flow, enqueue admits events of that flow within a queue limit,
 * a daily quota and a once-per-flow rule, and remove takes out named events without giving quota
 * or once names back. Pruning applies the age and size limits, and encoded and decode carry the
 * state through JSON without applying them. The current time is an argument throughout, so the
 * limits can be tested to the second.
 */
#include "AnalyticsCore/AnalyticsState.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

namespace kestrune {
namespace {

using nlohmann::json;

// Times are Unix seconds. The noon value is 20522.5 of these days, so its day number is 20522 and
// the next UTC midnight lies 43200 seconds later.
constexpr double kDay = 86400;
// 2026-03-10 12:00:00 UTC.
constexpr double kNoon = 1773144000;

// The event takes over the state's current flow, as enqueue requires. A state without a flow gets
// a default Uuid, which still lets a test build an event and see it refused.
AnalyticsEvent eventOf(const AnalyticsState& state, double time, AnalyticsName name = AnalyticsName::helpOpened) {
    AnalyticsEnvironment environment("1.0", std::nullopt, std::nullopt, "en", AnalyticsCohort::firstObserved, false, {14, 5, 0});
    return AnalyticsEvent(name, state.flow().value_or(Uuid()), Uuid::random(), environment, AnalyticsStep::unknown,
                          AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, time);
}

std::vector<double> times(const AnalyticsState& state) {
    std::vector<double> result;
    for (const auto& event : state.queue()) result.push_back(event.timestamp);
    return result;
}

TEST(AnalyticsStateTest, EnableKeepsALiveFlowAndRenewsAnOldOrFutureOne) {
    AnalyticsState state;
    EXPECT_TRUE(state.enable(AnalyticsCohort::firstObserved, kNoon));
    const Uuid first = *state.flow();
    EXPECT_EQ(state.created(), kNoon);
    // The result tells whether a new flow began. A live flow wins over the argument, so the cohort
    // given here is ignored.
    EXPECT_FALSE(state.enable(AnalyticsCohort::previouslyConfigured, kNoon + 1));
    EXPECT_EQ(state.flow(), first);
    EXPECT_EQ(state.cohort(), AnalyticsCohort::firstObserved);

    // The event is placed on day 29 so that it is only 86399 seconds old at the next enable.
    // Pruning by age then leaves it alone, and its later disappearance can only come from the flow
    // being replaced.
    ASSERT_TRUE(state.enqueue(eventOf(state, kNoon + 29 * kDay), false, kNoon + 29 * kDay));
    // One second short of 30 days the flow stays (and is pruned); at 30 days it is replaced.
    EXPECT_FALSE(state.enable(AnalyticsCohort::previouslyConfigured, kNoon + 2592000 - 1));
    EXPECT_EQ(state.queue().size(), 1u);
    EXPECT_TRUE(state.enable(AnalyticsCohort::previouslyConfigured, kNoon + 2592000));
    EXPECT_NE(state.flow(), first);
    EXPECT_TRUE(state.queue().empty());
    EXPECT_EQ(state.cohort(), AnalyticsCohort::previouslyConfigured);

    // A creation time one second in the future (the clock was set back) is not live.
    AnalyticsState ahead;
    ahead.enable(AnalyticsCohort::firstObserved, kNoon + 1);
    // The flow's start has no tolerance for a clock set back, not even one second, whereas queued
    // events may lie up to 60 seconds ahead.
    EXPECT_TRUE(ahead.enable(AnalyticsCohort::firstObserved, kNoon));
    EXPECT_EQ(ahead.created(), kNoon);
}

TEST(AnalyticsStateTest, EnqueueAcceptsOnlyEventsOfTheLiveFlowAndOnceNamesOncePerFlow) {
    AnalyticsState empty;
    EXPECT_FALSE(empty.enqueue(eventOf(empty, kNoon), false, kNoon));

    AnalyticsState state;
    state.enable(AnalyticsCohort::firstObserved, kNoon);
    AnalyticsEvent foreign = eventOf(state, kNoon);
    foreign.flow = Uuid::random();
    EXPECT_FALSE(state.enqueue(foreign, false, kNoon));

    // The second argument asks for the once rule. Only then is the name checked against the
    // milestones and recorded there, so opened passes twice and leaves no milestone.
    EXPECT_TRUE(state.enqueue(eventOf(state, kNoon, AnalyticsName::started), true, kNoon));
    EXPECT_FALSE(state.enqueue(eventOf(state, kNoon, AnalyticsName::started), true, kNoon));
    EXPECT_TRUE(state.enqueue(eventOf(state, kNoon, AnalyticsName::opened), false, kNoon));
    EXPECT_TRUE(state.enqueue(eventOf(state, kNoon, AnalyticsName::opened), false, kNoon));
    EXPECT_EQ(state.milestones(), (std::set<AnalyticsName>{AnalyticsName::started}));

    // Delivered or not, a once name stays refused for the rest of the flow.
    std::unordered_set<Uuid> all;
    for (const auto& event : state.queue()) all.insert(event.id);
    state.remove(all);
    EXPECT_FALSE(state.enqueue(eventOf(state, kNoon, AnalyticsName::started), true, kNoon));

    // An expired flow refuses everything until a new one starts.
    const double later = kNoon + 30 * kDay;
    // Exactly 30 days counts as expired, the same limit that enable uses.
    EXPECT_FALSE(state.enqueue(eventOf(state, later, AnalyticsName::opened), false, later));
    ASSERT_TRUE(state.enable(AnalyticsCohort::firstObserved, later));
    // The same once name passes again because the new flow began with no milestones.
    EXPECT_TRUE(state.enqueue(eventOf(state, later, AnalyticsName::started), true, later));
    // So does a flow whose start lies ahead of the clock.
    EXPECT_FALSE(state.enqueue(eventOf(state, later - 10, AnalyticsName::opened), false, later - 10));
}

TEST(AnalyticsStateTest, TheDailyQuotaCountsAcceptedEventsAndRestartsAtMidnightUtc) {
    AnalyticsState state;
    // One minute after midnight of day 20522, which is 1773100860. Starting early leaves room for
    // later times on the same UTC day.
    const double morning = std::floor(kNoon / kDay) * kDay + 60;
    state.enable(AnalyticsCohort::firstObserved, morning);
    // A hundred events reach the queue limit and the daily quota together, so the next refusal
    // alone cannot tell which one acted. Removing the events afterwards leaves only the quota.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(state.enqueue(eventOf(state, morning), false, morning)) << i;
    // A full queue refuses…
    EXPECT_FALSE(state.enqueue(eventOf(state, morning), false, morning));
    std::unordered_set<Uuid> all;
    for (const auto& event : state.queue()) all.insert(event.id);
    state.remove(all);
    // …and so does a spent quota, although the queue is empty again.
    EXPECT_FALSE(state.enqueue(eventOf(state, morning + 10), false, morning + 10));
    // This is 1773187200, the first second of day 20523. One second earlier still belongs to the
    // spent day.
    const double midnight = std::floor(kNoon / kDay) * kDay + kDay;
    EXPECT_FALSE(state.enqueue(eventOf(state, midnight - 1), false, midnight - 1));
    EXPECT_TRUE(state.enqueue(eventOf(state, midnight), false, midnight));
    EXPECT_EQ(json::parse(*state.encoded())["quotaDay"], static_cast<std::int64_t>(midnight / kDay));
    EXPECT_EQ(json::parse(*state.encoded())["quotaCount"], 1);
}

TEST(AnalyticsStateTest, AFullQueueOnANewDayStillStartsTheNewDaysCount) {
    AnalyticsState state;
    state.enable(AnalyticsCohort::firstObserved, kNoon);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(state.enqueue(eventOf(state, kNoon), false, kNoon));
    // 50000 seconds after noon is 6800 seconds past midnight, so the day has changed while the
    // queued events are far younger than 7 days. The queue therefore stays full.
    const double tomorrow = kNoon + 50000;
    EXPECT_FALSE(state.enqueue(eventOf(state, tomorrow), false, tomorrow));
    auto stored = json::parse(*state.encoded());
    EXPECT_EQ(stored["quotaDay"], AnalyticsState::dayNumber(tomorrow));
    // The day is moved on before the full queue causes the refusal, and a refused event is not
    // counted. Once there is room again, the new day has its whole quota.
    EXPECT_EQ(stored["quotaCount"], 0);
}

TEST(AnalyticsStateTest, PruneKeepsEventsFrom60sAheadToJustUnder7DaysOldAndTheLast100) {
    AnalyticsState state;
    // The flow starts 8 days back so that it precedes the oldest event below and is still live.
    state.enable(AnalyticsCohort::firstObserved, kNoon - 8 * kDay);
    std::string stored = *state.encoded();
    // Events are written into the JSON directly because enqueue would stop at 100 and could not
    // produce the oversized queue needed later.
    auto json = nlohmann::json::parse(stored);
    auto add = [&](double time) {
        json["queue"].push_back(eventOf(state, time).toJson());
    };
    // Pruning keeps an event exactly 60 seconds ahead and drops one at 61. At the other end an age
    // of 604799 seconds stays and 604800, a full 7 days, goes.
    for (double time : {kNoon + 60, kNoon + 61, kNoon - 604800 + 1, kNoon - 604800}) add(time);
    auto decoded = AnalyticsState::decode(json.dump());
    ASSERT_TRUE(decoded);
    decoded->prune(kNoon);
    EXPECT_EQ(times(*decoded), (std::vector<double>{kNoon + 60, kNoon - 604800 + 1}));

    // The local variable hides the alias of the same name, but the name before :: is looked up
    // among types and namespaces only, so json::array still compiles.
    json["queue"] = json::array();
    for (int i = 0; i < 150; ++i) add(kNoon - 150 + i);
    auto many = AnalyticsState::decode(json.dump());
    ASSERT_TRUE(many);
    EXPECT_EQ(many->queue().size(), 150u) << "decoding applies no limit";
    many->prune(kNoon);
    ASSERT_EQ(many->queue().size(), 100u);
    // The 150 times run from 150 seconds to 1 second before noon. Dropping the 50 at the front
    // leaves the one at 100 seconds before noon first.
    EXPECT_EQ(many->queue().front().timestamp, kNoon - 100);
}

TEST(AnalyticsStateTest, StoredFormRoundTripsAndDecodingNeedsTheCount) {
    AnalyticsState state;
    state.enable(AnalyticsCohort::previouslyConfigured, kNoon);
    state.enqueue(eventOf(state, kNoon, AnalyticsName::started), true, kNoon);
    state.enqueue(eventOf(state, kNoon, AnalyticsName::opened), false, kNoon);
    auto text = state.encoded();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find('\n'), std::string::npos);
    auto json = nlohmann::json::parse(*text);
    EXPECT_EQ(json["flow"], state.flow()->string());
    EXPECT_DOUBLE_EQ(json["created"].get<double>(), kNoon - 978307200.0);
    EXPECT_EQ(json["cohort"], "previouslyConfigured");
    EXPECT_EQ(json["milestones"], json::array({"kestrune_analytics_started"}));
    EXPECT_EQ(AnalyticsState::decode(*text), state);

    // An empty state leaves out flow, created, cohort and quotaDay, but it writes the count even
    // at 0, because decoding requires it. Comparing parsed values makes key order irrelevant.
    EXPECT_EQ(json::parse(*AnalyticsState().encoded()), json::parse(R"({"queue":[],"milestones":[],"quotaCount":0})"));

    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool decodes;
    };
    // One bad event or milestone rejects the entire state instead of being skipped. A missing day,
    // null flow fields and a count of 500 are structurally acceptable and are left for the later
    // calls to handle.
    const Case cases[] = {
        {"no quota day or count", [](nlohmann::json& j) { j.erase("quotaDay"); j.erase("quotaCount"); }, false},
        {"no quota day", [](nlohmann::json& j) { j.erase("quotaDay"); }, true},
        {"null flow and created", [](nlohmann::json& j) { j["flow"] = nullptr; j["created"] = nullptr; }, true},
        {"no queue", [](nlohmann::json& j) { j.erase("queue"); }, false},
        {"unknown milestone", [](nlohmann::json& j) { j["milestones"].push_back("kestrune_other"); }, false},
        {"one bad event", [](nlohmann::json& j) { j["queue"][1]["outcome"] = "exploded"; }, false},
        {"unknown keys", [](nlohmann::json& j) { j["later"] = true; }, true},
        {"count above the quota", [](nlohmann::json& j) { j["quotaCount"] = 500; }, true},
        {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }, false},
    };
    for (const auto& c : cases) {
        auto changed = json;
        c.change(changed);
        EXPECT_EQ(AnalyticsState::decode(changed.dump()).has_value(), c.decodes) << c.name;
    }
    // Malformed text gives an empty result here, unlike AnalyticsEvent::fromJson, which throws.
    EXPECT_FALSE(AnalyticsState::decode("{"));
    EXPECT_FALSE(AnalyticsState::decode(""));
}

TEST(AnalyticsStateTest, ACountWithoutItsDayStartsOverOnTheNextEnqueue) {
    AnalyticsState state;
    state.enable(AnalyticsCohort::firstObserved, kNoon);
    auto json = nlohmann::json::parse(*state.encoded());
    json.erase("quotaDay");
    // A count of 100 would be a spent quota if it belonged to today. Without a day it cannot be
    // matched, so enqueue starts from 0 and accepts.
    json["quotaCount"] = 100;
    auto decoded = AnalyticsState::decode(json.dump());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->enqueue(eventOf(*decoded, kNoon), false, kNoon));
}

TEST(AnalyticsStateTest, RemoveTakesOnlyTheNamedEventsAndRevokeEmptiesEverything) {
    AnalyticsState state;
    state.enable(AnalyticsCohort::firstObserved, kNoon);
    // Only the first event asks for the once rule. The later two have the same name and still
    // pass, because an existing milestone blocks only calls that set the flag.
    for (int i = 0; i < 3; ++i) state.enqueue(eventOf(state, kNoon + i), i == 0, kNoon + i);
    state.remove({Uuid::random()});
    EXPECT_EQ(state.queue().size(), 3u);
    state.remove({state.queue()[1].id});
    EXPECT_EQ(times(state), (std::vector<double>{kNoon, kNoon + 2}));
    // Removal touches the queue alone, so the milestone survives.
    EXPECT_EQ(state.milestones().size(), 1u);
    state.revoke();
    // Comparison with a fresh state covers flow, milestones and quota as well as the queue.
    EXPECT_EQ(state, AnalyticsState());
}

}  // namespace
}  // namespace kestrune
