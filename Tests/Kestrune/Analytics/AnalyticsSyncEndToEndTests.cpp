#include "Kestrune/Analytics/AnalyticsService.hpp"

#include "../Widget/TrackedEditsTest.hpp"

namespace kestrune {
namespace {

using Answer = SimulatedLightroomPlugin::Tracking::AnalyticsResult;

// A copy of edits dispatched by the tracked-edits service to the simulated plug-in, which answers
// in "Kestrune.tracked-analytics-sync-result" as its switches say.
class AnalyticsSyncEndToEndTest : public testing::TrackedEditsTest {};

TEST_F(AnalyticsSyncEndToEndTest, ThePluginsRecordEndsTheSyncOnlyWhenItPassesEveryCheck) {
    struct Case {
        const char* name;
        std::function<void(Answer&)> arrange;
        AnalyticsOutcome outcome;
    };
    const Case cases[] = {
        {"completed", [](Answer&) {}, AnalyticsOutcome::succeeded},
        {"partial", [](Answer& a) { a.outcome = "partial"; }, AnalyticsOutcome::partial},
        {"stale", [](Answer& a) { a.switches.staleBy = 300; }, AnalyticsOutcome::unconfirmed},
        {"another operation", [](Answer& a) { a.otherOperation = true; }, AnalyticsOutcome::unconfirmed},
        {"carriage returns", [](Answer& a) { a.switches.carriageReturns = true; }, AnalyticsOutcome::unconfirmed},
        {"trailing line break", [](Answer& a) { a.switches.trailingLineBreak = true; }, AnalyticsOutcome::unconfirmed},
        {"oversized", [](Answer& a) { a.switches.oversized = true; }, AnalyticsOutcome::unconfirmed},
        {"generation in lower case", [](Answer& a) { a.generationOtherCase = true; }, AnalyticsOutcome::unconfirmed},
        {"never written", [](Answer& a) { a.delay.reset(); }, AnalyticsOutcome::unconfirmed},
    };
    auto& t = tracked();
    analytics.run();
    const auto path = exchange() / SimulatedLightroomPlugin::kAnalyticsResultFile;
    for (const auto& c : cases) {
        plugin().tracking().analyticsResult = {};
        c.arrange(plugin().tracking().analyticsResult);
        std::error_code error;
        std::filesystem::remove(path, error);
        const std::size_t before = analytics.queued({AnalyticsName::syncResult}).size();
        t.sync(false, false);
        ASSERT_TRUE(analytics.service().hasPendingSync()) << c.name;
        double waited = 0;
        while (analytics.queued({AnalyticsName::syncResult}).size() == before && waited < 140) {
            sim().advance(2);
            waited += 2;
        }
        auto ended = analytics.queued({AnalyticsName::syncResult});
        ASSERT_EQ(ended.size(), before + 1) << c.name;
        EXPECT_EQ(ended.back().outcome, c.outcome) << c.name;
        EXPECT_EQ(ended.back().action, AnalyticsAction::recordedSync) << c.name;
        const auto duration = analytics.service().state().queue().back().durationSeconds;
        if (c.outcome == AnalyticsOutcome::unconfirmed) {
            EXPECT_GT(*duration, 125) << c.name;
        } else {
            EXPECT_LE(*duration, 2) << c.name;
        }
        EXPECT_FALSE(t.dispatchPending.get()) << c.name << ": the copy itself completed";
    }
}

}  // namespace
}  // namespace kestrune
