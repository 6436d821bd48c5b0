/*
 * Checks that however many requests a NextTurnRefresh gets, its callback runs once when the
 * simulated run loop turns, and not at all if the object is destroyed first.
 */
#include "Kestrune/Interface/NextTurnRefresh.hpp"

#include "Support/PlatformTest.hpp"

#include <memory>

namespace kestrune {
namespace {

using NextTurnRefreshTest = testing::PlatformTest;

TEST_F(NextTurnRefreshTest, RunsOnceOnTheNextTurnHoweverOftenItWasAsked) {
    int runs = 0;
    NextTurnRefresh refresh([&] { ++runs; });
    refresh.schedule();
    refresh.schedule();
    refresh.schedule();
    EXPECT_EQ(runs, 0) << "not before the next turn";
    sim().runLoop().runUntilIdle();
    EXPECT_EQ(runs, 1);
    refresh.schedule();
    sim().runLoop().runUntilIdle();
    EXPECT_EQ(runs, 2) << "asked again after it ran";
}

TEST_F(NextTurnRefreshTest, AChangeAnnouncedWhileItRunsIsDrawnOnTheTurnAfter) {
    int runs = 0;
    std::unique_ptr<NextTurnRefresh> refresh;
    refresh = std::make_unique<NextTurnRefresh>([&] {
        // The count limits the repeat to the first run. A request made from inside the callback
        // must lead to one more run, and asking again every time would leave the loop without an
        // idle point to stop at.
        if (++runs == 1) refresh->schedule();
    });
    refresh->schedule();
    sim().runLoop().runUntilIdle();
    EXPECT_EQ(runs, 2);
}

TEST_F(NextTurnRefreshTest, NothingRunsOnceItsOwnerIsGone) {
    int runs = 0;
    auto refresh = std::make_unique<NextTurnRefresh>([&] { ++runs; });
    refresh->schedule();
    refresh.reset();
    sim().runLoop().runUntilIdle();
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace kestrune
