/*
 * Checks how the cursor is held at one point while the app is active, and how it is given back
 * afterwards. The controller reaches the system through injected functions, which a fake records
 * in order and answers from switches. A hold goes from idle through engaging to holding, and tick
 * moves it on when the app's state or the time has changed. If the cursor cannot be attached
 * again, the hold stays in restoring and later ticks retry.
 */
#include "CorrectionCore/CursorHoldController.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using State = CursorHoldController::State;

// The injected system: records every call, answers as its switches say.
struct FakeSystem {
    double uptime = 100;
    bool active = false;
    bool enabled = true;
    bool detachWorks = true;
    bool attachWorks = true;
    std::vector<std::string> calls;

    // The functions capture this fake by pointer, so it must outlive the controller and stay where
    // it is; the tests declare it first for that reason. Switches are read at each call, so a test
    // can change them in the middle of a hold.
    CursorHoldController::System system() {
        CursorHoldController::System s;
        s.showPanel = [this](Point p) { calls.push_back("show " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y))); };
        s.hidePanel = [this] { calls.push_back("hide"); };
        s.isAppActive = [this] { return active; };
        s.associate = [this](bool attach) {
            // Recorded before the answer is given, so refused attempts appear in the list too.
            calls.push_back(attach ? "attach" : "detach");
            return attach ? attachWorks : detachWorks;
        };
        s.warp = [this](Point p) {
            calls.push_back("warp " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
            return true;
        };
        s.returnFocus = [this] { calls.push_back("focus"); };
        s.uptime = [this] { return uptime; };
        s.enabled = [this] { return enabled; };
        return s;
    }
};

TEST(CursorHoldController, EngagesHoldsAndRestores) {
    FakeSystem fake;
    CursorHoldController hold(fake.system(), 0.8);
    hold.begin(Point{10, 20});
    EXPECT_EQ(hold.state(), State::engaging);
    fake.uptime += 0.3;
    fake.active = true;
    hold.tick();
    EXPECT_EQ(hold.state(), State::holding);
    EXPECT_NEAR(*hold.lastEngageDelay(), 0.3, 1e-9);
    hold.begin(Point{50, 50});  // ignored while involved
    hold.end("released");
    EXPECT_EQ(hold.state(), State::idle);
    EXPECT_EQ(hold.lastEndReason(), "released");
    EXPECT_FALSE(hold.lastEndedBeforeActive());
    // The order matters: the cursor is put in place before it is detached, placed again both
    // before and after it is attached, and focus goes back last. The ignored second begin leaves
    // no trace of 50,50.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"show 10,20", "warp 10,20", "detach", "hide", "warp 10,20", "attach",
                                                     "warp 10,20", "focus"}));
}

TEST(CursorHoldController, EndReasons) {
    {
        FakeSystem fake;
        CursorHoldController hold(fake.system(), 0.8);
        hold.begin(Point{1, 1});
        // Waiting for exactly 0.8 is still allowed; the extra 0.01 below ends the attempt.
        fake.uptime += 0.8;
        hold.tick();
        EXPECT_EQ(hold.state(), State::engaging);
        fake.uptime += 0.01;
        hold.tick();
        EXPECT_EQ(hold.lastEndReason(), "not-active");
        EXPECT_TRUE(hold.lastEndedBeforeActive());
    }
    {
        FakeSystem fake;
        fake.active = true;
        fake.detachWorks = false;
        CursorHoldController hold(fake.system(), 0.8);
        // The app is already active, so begin goes straight on to detaching without a tick, and
        // the refusal ends the hold within the same call.
        hold.begin(Point{1, 1});
        EXPECT_EQ(hold.lastEndReason(), "associate-refused");
        EXPECT_EQ(hold.state(), State::idle);
    }
    {
        FakeSystem fake;
        fake.active = true;
        CursorHoldController hold(fake.system(), 0.8);
        hold.begin(Point{1, 1});
        fake.active = false;
        hold.tick();
        EXPECT_EQ(hold.lastEndReason(), "lost-active");
    }
    {
        FakeSystem fake;
        fake.enabled = false;
        CursorHoldController hold(fake.system(), 0.8);
        hold.begin(Point{1, 1});
        fake.enabled = true;
        // A point that is not a number is refused before any system call, just as a begin is while
        // the controller is disabled.
        hold.begin(Point{std::nan(""), 1});
        EXPECT_EQ(hold.state(), State::idle);
        EXPECT_TRUE(fake.calls.empty());
    }
}

TEST(CursorHoldController, RetriesAttachingAndReturnsFocusOnlyAfterwards) {
    FakeSystem fake;
    fake.active = true;
    fake.attachWorks = false;
    CursorHoldController hold(fake.system(), 0.8);
    hold.begin(Point{5, 5});
    hold.end("released");
    EXPECT_EQ(hold.state(), State::restoring);
    hold.tick();
    EXPECT_EQ(hold.state(), State::restoring);
    hold.end("quit");  // replaces the reason
    EXPECT_EQ(hold.lastEndReason(), "quit");
    fake.attachWorks = true;
    hold.tick();
    EXPECT_EQ(hold.state(), State::idle);
    // Focus must not return during the failed attempts, since the cursor would still be detached
    // then.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "focus"), 1);
    EXPECT_FALSE(hold.anchor());
}

TEST(LateActivationReturn, Decides) {
    LateActivationReturn late(2.0);
    EXPECT_EQ(late.check(true, false, 0), LateActivationReturn::Decision::wait);
    late.arm(10);
    // Armed at 10 with a window of 2. While the first flag is false it waits, and once the flag is
    // true it asks for focus to be returned and disarms itself, so the test has to arm it again.
    EXPECT_EQ(late.check(false, false, 11), LateActivationReturn::Decision::wait);
    EXPECT_EQ(late.check(true, false, 11), LateActivationReturn::Decision::returnFocus);
    EXPECT_FALSE(late.isArmed());
    late.arm(10);
    EXPECT_EQ(late.check(true, true, 11), LateActivationReturn::Decision::stop);
    late.arm(10);
    // 12.01 is past the end of the window at 12, so it stops even though neither flag is set.
    EXPECT_EQ(late.check(false, false, 12.01), LateActivationReturn::Decision::stop);
}

}  // namespace
}  // namespace kestrune
