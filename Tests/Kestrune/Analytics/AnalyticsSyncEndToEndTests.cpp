#include "Kestrune/Analytics/AnalyticsService.hpp"

#include "../Widget/TrackedEditsTest.hpp"

namespace kestrune {
namespace {

using PluginAnalyticsAnswer = SimulatedLightroomPlugin::Tracking::AnalyticsResult;

// A copy of edits dispatched by the tracked-edits service to the simulated plug-in, which answers
// in "Kestrune.tracked-analytics-sync-result" as its switches say.
class AnalyticsSyncEndToEndTest : public testing::TrackedEditsTest {};

TEST_F(AnalyticsSyncEndToEndTest, ThePluginsRecordEndsTheSyncOnlyWhenItPassesEveryCheck) {
    struct Case {
        const char* name;
        std::function<void(PluginAnalyticsAnswer&)> arrange;
        std::optional<AnalyticsOutcome> outcome;  // none: rejected, the sync stays pending
    };
    // The other ways a record fails are read from hand-written files in the service's own tests.
    const Case cases[] = {
        {"completed", [](PluginAnalyticsAnswer&) {}, AnalyticsOutcome::succeeded},
        {"partial", [](PluginAnalyticsAnswer& a) { a.outcome = "partial"; }, AnalyticsOutcome::partial},
        {"stale", [](PluginAnalyticsAnswer& a) { a.switches.staleBy = 300; }, std::nullopt},
        {"generation in lower case", [](PluginAnalyticsAnswer& a) { a.generationOtherCase = true; }, std::nullopt},
        {"trailing line break", [](PluginAnalyticsAnswer& a) { a.switches.trailingLineBreak = true; }, std::nullopt},
    };
    auto& t = tracked();
    analytics.run();
    const auto path = exchange() / SimulatedLightroomPlugin::kAnalyticsResultFile;
    for (const auto& c : cases) {
        plugin().tracking().analyticsResult = {};
        c.arrange(plugin().tracking().analyticsResult);
        std::error_code error;
        std::filesystem::remove(path, error);
        t.sync(false, false);
        // (A sync still pending from the case before ends unconfirmed here.)
        const std::size_t before = analytics.queued({AnalyticsName::syncResult}).size();
        ASSERT_TRUE(analytics.service().hasPendingSync()) << c.name;
        sim().advance(c.outcome ? 4 : 10);
        EXPECT_TRUE(std::filesystem::exists(path)) << c.name << ": the plug-in wrote its record";
        EXPECT_FALSE(t.dispatchPending.get()) << c.name << ": the copy itself completed";
        auto ended = analytics.queued({AnalyticsName::syncResult});
        if (!c.outcome) {
            EXPECT_EQ(ended.size(), before) << c.name;
            EXPECT_TRUE(analytics.service().hasPendingSync()) << c.name;
            continue;
        }
        ASSERT_EQ(ended.size(), before + 1) << c.name;
        EXPECT_EQ(ended.back().outcome, *c.outcome) << c.name;
        EXPECT_EQ(ended.back().action, AnalyticsAction::recordedSync) << c.name;
        EXPECT_LE(*analytics.service().state().queue().back().durationSeconds, 2) << c.name;
        EXPECT_FALSE(analytics.service().hasPendingSync()) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
