/*
 * Runs the shared cursor hold against a simulated session, event stream and window server, and
 * checks what it leaves behind. A hold starts with begin, relays keys to the host while it lasts,
 * and finishes through end or through an outside event such as another application coming forward.
 * The controller's state and last end reason tell these paths apart, so the tests read them after
 * changing the simulation. Simulated time moves by advance, which lets timeouts and retries run
 * without real waiting.
 */
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace kestrune {
namespace {

using State = CursorHoldController::State;

class ForegroundCursorHoldTest : public testing::PlatformTest {
protected:
    // The first call to shared creates the tracker, so it exists before the host starts and can
    // follow the activations that come after.
    ForegroundCursorHoldTest() {
        FrontmostTracker::shared();
        lightroom = sim().lightroom().start(true);
    }
    ForegroundCursorHold& hold() { return ForegroundCursorHold::shared(); }
    bool logged(const std::string& text) { return sim().logged(text); }
    SimulatedApplicationPtr lightroom;
    const Point anchor{700, 400};
};

TEST_F(ForegroundCursorHoldTest, HoldsThePointerAndHandsTheFocusBack) {
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    EXPECT_TRUE(hold().isHolding());
    EXPECT_TRUE(sim().session().isActive());
    EXPECT_FALSE(sim().eventStream().isPointerAttached());
    ASSERT_TRUE(hold().panel());
    EXPECT_TRUE(hold().panel()->isVisible());
    EXPECT_EQ(hold().panel()->settings().level, 1000);
    EXPECT_TRUE(hold().panel()->settings().ignoresMouseEvents);
    // For everyone else Lightroom is in front, on this thread and on others.
    EXPECT_EQ(hold().effectiveFrontmost(), lightroom);
    RunningApplicationPtr fromWorker;
    // The thread is joined before its result is read, so the captured local needs no lock.
    std::thread([&] { fromWorker = hold().effectiveFrontmost(); }).join();
    EXPECT_EQ(fromWorker, lightroom);

    // Moves the pointer away from the anchor, so that finding it there after end shows that the
    // hold put it back.
    sim().windowServer().setPointerLocation(Point{900, 100});
    hold().end("released");
    EXPECT_EQ(hold().controller().state(), State::idle);
    EXPECT_TRUE(sim().eventStream().isPointerAttached());
    EXPECT_EQ(sim().windowServer().pointerLocation(), anchor);
    EXPECT_FALSE(hold().panel()->isVisible());
    EXPECT_EQ(sim().session().frontmostApplication(), lightroom);
    EXPECT_EQ(hold().controller().lastEndReason(), "released");
}

// A refused begin leaves nothing behind: after a null host, the application itself as host and a
// point that is not a number, the next valid begin still succeeds.
TEST_F(ForegroundCursorHoldTest, RefusesWithoutAHostForItselfWhileInvolvedOrWhenSwitchedOff) {
    EXPECT_FALSE(hold().begin(anchor, nullptr));
    EXPECT_FALSE(hold().begin(anchor, sim().session().currentApplication()));
    EXPECT_FALSE(hold().begin(Point{std::nan(""), 1}, lightroom));
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    // One hold at a time: while the first is in place, a second begin is turned down even though
    // its point and host are valid.
    EXPECT_FALSE(hold().begin(Point{1, 1}, lightroom));
    hold().end("released");
    for (auto stored : {PlistValue(false)}) {
        // The preference is read at begin, not remembered from earlier: the same shared hold
        // accepts, refuses and accepts again as the stored value changes.
        defaults().set(CursorHoldController::kPreferenceKey, stored);
        EXPECT_FALSE(hold().begin(anchor, lightroom));
    }
    defaults().set(CursorHoldController::kPreferenceKey, PlistValue(std::string("no")));  // not a Boolean: on
    EXPECT_TRUE(hold().begin(anchor, lightroom));
}

// The result of relay tells the caller what to do with the original event: true means a copy went
// to the host, false lets the original pass on.
TEST_F(ForegroundCursorHoldTest, RelaysKeysAsTaggedCopiesAndLetsTheSwitcherThrough) {
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    SessionEvent letter = SessionEvent::keyboard(40, true);
    EXPECT_TRUE(hold().relay(letter));
    SessionEvent save = SessionEvent::keyboard(1, true);
    save.setFlags(SessionEventFlags::command);
    EXPECT_TRUE(hold().relay(save));
    auto posts = sim().eventStream().posts();
    ASSERT_EQ(posts.size(), 2u);
    // The copies are addressed to the host's process and marked as the program's own, which lets
    // them be told apart from keys that the user typed.
    EXPECT_EQ(posts[0].pid, lightroom->processIdentifier());
    EXPECT_TRUE(posts[0].event.isOwnEvent());
    EXPECT_EQ(posts[1].event.keyCode(), 1);
    SessionEvent commandTab = SessionEvent::keyboard(48, true);
    commandTab.setFlags(SessionEventFlags::command);
    // The switcher's key is not relayed and ends the hold by itself, without a call to end. The
    // same letter that was relayed before therefore passes straight through afterwards.
    EXPECT_FALSE(hold().relay(commandTab));
    EXPECT_EQ(hold().controller().lastEndReason(), "switch-window");
    EXPECT_FALSE(hold().relay(letter));  // no hold: the event passes
}

TEST_F(ForegroundCursorHoldTest, LosingTheActivationEndsTheHoldWithoutReturningTheFocus) {
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    auto finder = sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier);
    sim().session().activateApplication(finder);
    // The hold learns of the change while simulated time runs, not through a call made by the
    // test.
    sim().advance(0.1);
    EXPECT_EQ(hold().controller().state(), State::idle);
    EXPECT_EQ(hold().controller().lastEndReason(), "lost-active");
    // Finder stays in front. Returning the focus to the host here, as a normal release does, would
    // undo the switch that ended the hold.
    EXPECT_EQ(sim().session().frontmostApplication(), finder);
    EXPECT_TRUE(logged("cursor hold holding -> idle lost-active"));
}

TEST_F(ForegroundCursorHoldTest, ALateActivationWithin2SecondsIsHandedBack) {
    // Without a delay value the program's own activation does not arrive by itself. begin still
    // returns true, but the state stays at engaging until the hold gives up, which has happened by
    // 0.9 seconds.
    sim().session().setOwnActivationDelay(std::nullopt);
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    EXPECT_EQ(hold().controller().state(), State::engaging);
    sim().advance(0.9);
    EXPECT_EQ(hold().controller().lastEndReason(), "not-active");
    EXPECT_TRUE(hold().isWatchingLateActivation());
    EXPECT_TRUE(logged("cursor hold ended before activation (not-active); watching for a late activation"));
    // The activation lands a second later, with no button down.
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kOwnBundleIdentifier));
    sim().advance(0.1);
    EXPECT_EQ(sim().session().frontmostApplication(), lightroom);
    EXPECT_FALSE(hold().isWatchingLateActivation());
}

// Covers the two cases in which the focus must not be handed back. With clicking true the
// activation comes soon after the hold gave up, but a button is down. With clicking false no
// button is down, but 0.9 + 2.0 = 2.9 seconds have passed since begin. In both the program stays
// active and the watch is over.
TEST_F(ForegroundCursorHoldTest, ALateActivationWhileClickingOrAfter2SecondsIsLeftAlone) {
    for (bool clicking : {true, false}) {
        sim().session().setOwnActivationDelay(std::nullopt);
        // The first pass leaves this program active, so the host has to be brought forward again
        // before the next begin.
        lightroom->activate(true);
        ASSERT_TRUE(hold().begin(anchor, lightroom));
        sim().advance(0.9);
        ASSERT_TRUE(hold().isWatchingLateActivation());
        if (!clicking) sim().advance(2.0);
        sim().windowServer().setPressedMouseButtons(clicking ? 1 : 0);
        sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kOwnBundleIdentifier));
        sim().advance(0.1);
        EXPECT_TRUE(sim().session().isActive()) << clicking;
        EXPECT_FALSE(hold().isWatchingLateActivation()) << clicking;
        // Lets go of the button before the next pass begins its hold.
        sim().windowServer().setPressedMouseButtons(0);
    }
}

TEST_F(ForegroundCursorHoldTest, RefusedDetachAndAttachRetries) {
    sim().eventStream().setDetachFails(true);
    EXPECT_FALSE(hold().begin(anchor, lightroom));
    // A pointer that cannot be detached makes begin fail at once, yet the controller can be used
    // again: the next begin succeeds as soon as detaching works.
    EXPECT_EQ(hold().controller().lastEndReason(), "associate-refused");
    sim().eventStream().setDetachFails(false);
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    sim().eventStream().setAttachFails(true);
    hold().end("released");
    // end cannot finish while attaching fails. The hold stays in restoring and counts as involved,
    // and it tries again as time advances. After 0.3 seconds of failures it is still trying, and
    // within 0.1 second of attaching being possible it reaches idle and the host is in front.
    EXPECT_EQ(hold().controller().state(), State::restoring);
    EXPECT_TRUE(hold().isInvolved());
    sim().advance(0.3);
    EXPECT_EQ(hold().controller().state(), State::restoring);
    sim().eventStream().setAttachFails(false);
    sim().advance(0.1);
    EXPECT_EQ(hold().controller().state(), State::idle);
    EXPECT_EQ(sim().session().frontmostApplication(), lightroom);
}

TEST_F(ForegroundCursorHoldTest, QuitEndsTheHoldAndAttachesThePointer) {
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    sim().platform().notifications.post(kApplicationWillTerminateNotification);
    // Lets the work set off by the notification finish. The test does not call end, so the idle
    // state and the reason come from the hold's own response to quitting.
    sim().settle();
    EXPECT_EQ(hold().controller().state(), State::idle);
    EXPECT_EQ(hold().controller().lastEndReason(), "quit");
    EXPECT_TRUE(sim().eventStream().isPointerAttached());
}

// Three windows are treated in three ways: one in the active space turns transparent and ignores
// the mouse, one in another space is taken off screen, and a panel is left as it was.
TEST_F(ForegroundCursorHoldTest, QuietsStandardWindowsAndPutsThemBack) {
    auto& windows = sim().windowServer();
    // An opacity of 0.9 instead of 1.0 shows that the old value is restored, not just a default.
    const int settings = windows.addOwnWindow(OwnWindow{0, Rect(100, 100, 600, 400), 0, false, true, 0.9, "Settings"});
    OwnWindow elsewhere{0, Rect(0, 0, 300, 300), 0, false, true, 1.0, "Other Space"};
    elsewhere.space = windows.activeSpace() + 1;
    const int other = windows.addOwnWindow(elsewhere);
    OwnWindow widget{0, Rect(10, 10, 50, 50), 0, false, true, 1.0, "Widget"};
    widget.panel = true;
    const int panel = windows.addOwnWindow(widget);
    // Returns a copy of the window's record as it is now, so every check after begin or end has to
    // look the window up again.
    auto find = [&](int number) {
        for (const auto& window : windows.ownWindows()) {
            if (window.number == number) return window;
        }
        return OwnWindow{};
    };
    ASSERT_TRUE(hold().begin(anchor, lightroom));
    EXPECT_EQ(find(settings).alpha, 0);
    EXPECT_TRUE(find(settings).ignoresMouseEvents);
    EXPECT_FALSE(find(other).visible);
    EXPECT_EQ(find(panel).alpha, 1.0);
    hold().end("released");
    EXPECT_EQ(find(settings).alpha, 0.9);
    EXPECT_FALSE(find(settings).ignoresMouseEvents);
    EXPECT_TRUE(find(other).visible);
}

}  // namespace
}  // namespace kestrune
