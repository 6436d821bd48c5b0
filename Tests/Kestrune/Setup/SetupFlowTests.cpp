/*
 * Checks two small pieces behind the setup window. One turns a connection snapshot and the
 * guidance into a state for each of three steps and picks the step to work on. The other decides
 * when a new status may replace the shown one, so that quick changes do not flicker; it keeps no
 * clock, and its caller passes in the time and does the waiting.
 */
#include "Kestrune/Setup/SetupFlow.hpp"
#include "Kestrune/Setup/StatusPacer.hpp"
#include "Kestrune/App/ShellFixtures.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using FlowState = SetupFlow::State;

TEST(SetupFlowTest, StepsAreJudgedEachOnItsOwn) {
    const FirstRunGuidance plain;
    FirstRunGuidance refused;
    refused.title = FirstRunGuidance::kPermissionRefused;
    // Differs from the refused title in the case of its letters, to show that titles are compared
    // exactly.
    FirstRunGuidance almost;
    almost.title = "macOS is not accepting the accessibility permission";
    // The issue and the permission flag are separate fields of the snapshot, so a denied
    // permission has to be set in both places to be consistent.
    auto denied = [](Issue issue) {
        auto s = testing::snapshotWith(issue);
        s.accessibilityGranted = false;
        return s;
    };
    struct Case {
        std::string name;
        std::optional<ConnectionSnapshot> snapshot;
        FirstRunGuidance guidance;
        std::vector<FlowState> states;  // plug-in, Accessibility, Lightroom
        std::optional<SetupStep> current;
    };
    // A step can be done while an earlier one is not: with the plug-in missing, Accessibility is
    // already done. The first step that is not done is the current one, and later unfinished ones
    // are upcoming. A refused permission in the guidance overrides the snapshot, so even a ready
    // connection goes back to Accessibility while Lightroom stays done.
    const std::vector<Case> cases = {
        {"no check yet", std::nullopt, plain, {FlowState::current, FlowState::upcoming, FlowState::upcoming}, SetupStep::plugin},
        {"plug-in missing, permission granted", testing::snapshotWith(Issue::pluginMissing), plain,
         {FlowState::current, FlowState::done, FlowState::upcoming}, SetupStep::plugin},
        {"plug-in newer", testing::snapshotWith(Issue::pluginNewer), plain,
         {FlowState::current, FlowState::done, FlowState::upcoming}, SetupStep::plugin},
        {"permission missing", denied(Issue::permissionMissing), plain,
         {FlowState::done, FlowState::current, FlowState::upcoming}, SetupStep::accessibility},
        {"Lightroom closed", testing::snapshotWith(Issue::lightroomClosed), plain,
         {FlowState::done, FlowState::done, FlowState::current}, SetupStep::lightroom},
        {"waiting for the plug-in", testing::snapshotWith(Issue::waitingForPlugin), plain,
         {FlowState::done, FlowState::done, FlowState::current}, SetupStep::lightroom},
        {"ready", testing::readySnapshot(), plain, {FlowState::done, FlowState::done, FlowState::done}, std::nullopt},
        {"ready but refused", testing::readySnapshot(), refused, {FlowState::done, FlowState::current, FlowState::done},
         SetupStep::accessibility},
        {"a title differing in case is another title", testing::readySnapshot(), almost,
         {FlowState::done, FlowState::done, FlowState::done}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto flow = SetupFlow::make(c.snapshot, c.guidance);
        EXPECT_EQ(flow.current, c.current) << c.name;
        EXPECT_EQ(flow.states.size(), 3u) << c.name;
        for (SetupStep step : SetupFlow::order()) {
            // The expected states are listed in the order of the enum's values, so the step itself
            // serves as the index.
            EXPECT_EQ(flow.state(step), c.states[static_cast<std::size_t>(step)]) << c.name << " step " << int(step);
        }
    }
    // Numbers outside 0 to 2 give an empty result instead of an invalid step.
    EXPECT_EQ(setupStep(2), SetupStep::lightroom);
    EXPECT_EQ(setupStep(3), std::nullopt);
    EXPECT_EQ(setupStep(-1), std::nullopt);
}

TEST(StatusPacerTest, ALaterStatusWaitsForTheShownOnesTurn) {
    StatusPacer<char> pacer;
    struct Offer {
        char status;
        double at;
        std::optional<double> wait;
        char shown;
        std::optional<char> pending;
    };
    // One pacer takes these offers in turn, so the rows depend on each other. A status keeps its
    // place for 1.4 s: A is shown at 0.0, so B at 0.5 waits 0.9 and C at 1.0 waits 0.4. Offering A
    // again at 0.3 does not restart its turn, or B would have to wait 1.2. A time before the start
    // of the turn ends it at once, so a clock set back cannot hold a status for long.
    const std::vector<Offer> offers = {
        {'A', 0.0, std::nullopt, 'A', std::nullopt},
        {'A', 0.3, std::nullopt, 'A', std::nullopt},
        {'B', 0.5, 0.9, 'A', 'B'},
        {'C', 1.0, 0.4, 'A', 'C'},  // B is dropped
        {'A', 1.1, std::nullopt, 'A', std::nullopt},  // back to the shown status: nothing waits
        {'D', 1.4, std::nullopt, 'D', std::nullopt},
        {'E', 1.0, std::nullopt, 'E', std::nullopt},  // the clock went back
    };
    for (const auto& o : offers) {
        auto wait = pacer.offer(o.status, o.at);
        // Asserted because both optionals are read below once the first is known to hold a value.
        ASSERT_EQ(wait.has_value(), o.wait.has_value()) << o.status << " at " << o.at;
        if (wait) {
            EXPECT_NEAR(*wait, *o.wait, 1e-9) << o.status;
        }
        EXPECT_EQ(pacer.shown, o.shown) << o.status;
        EXPECT_EQ(pacer.pending, o.pending) << o.status;
    }
    // E has been shown since 1.0, so F at 1.5 has to wait until 2.4. The caller then promotes it,
    // and the time it passes in becomes the start of F's own turn.
    pacer.offer('F', 1.5);
    pacer.promote(2.4);
    EXPECT_EQ(pacer.shown, 'F');
    EXPECT_EQ(pacer.shownAt, 2.4);
    EXPECT_FALSE(pacer.pending);
}

}  // namespace
}  // namespace kestrune
