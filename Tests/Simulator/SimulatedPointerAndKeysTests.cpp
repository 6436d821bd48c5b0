/*
 * Feeds keys, clicks, pointer motion, activation and sleep into the simulated session and checks
 * the state that the application can query or is told about. Input state is kept twice, once for
 * the hardware and once for the combined session, and the tests drive the two apart deliberately.
 * Pointer tests switch between attached and detached motion and make calls fail. Activation tests
 * rely on virtual time, since a request to come forward may land later or not at all.
 */
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class SimulatedPointerAndKeysTest : public testing::PlatformTest {};

TEST_F(SimulatedPointerAndKeysTest, KeyStateFollowsInjectedAndPostedKeys) {
    auto& stream = sim().eventStream();
    stream.inject(SessionEvent::keyboard(13, true));
    EXPECT_TRUE(stream.keyState(EventStateSource::hidSystem, 13));
    EXPECT_TRUE(stream.keyState(EventStateSource::combinedSession, 13));
    // A key-up lost on its way: the hardware says up although no taps saw it.
    stream.setKeyState(13, false, false);
    EXPECT_FALSE(stream.keyState(EventStateSource::hidSystem, 13));
    // Or in the hardware's state only.
    stream.inject(SessionEvent::keyboard(50, true));
    // The second argument sets the hardware's state and the third the combined session's, so key
    // 50 is now up in one and down in the other.
    stream.setKeyState(50, false, true);
    EXPECT_FALSE(stream.keyState(EventStateSource::hidSystem, 50));
    EXPECT_TRUE(stream.keyState(EventStateSource::combinedSession, 50));
    // An event posted to one process never came from the hardware, so only the combined session
    // shows key 40 as down.
    stream.postToPid(123, SessionEvent::keyboard(40, true));
    EXPECT_FALSE(stream.keyState(EventStateSource::hidSystem, 40));
    EXPECT_TRUE(stream.keyState(EventStateSource::combinedSession, 40));
    SessionEvent click = SessionEvent::mouse(SessionEventType::leftMouseDown, Point{10, 10});
    stream.inject(click);
    EXPECT_TRUE(stream.buttonState(EventStateSource::hidSystem, 0));
    stream.inject(SessionEvent::mouse(SessionEventType::leftMouseUp, Point{10, 10}));
    EXPECT_FALSE(stream.buttonState(EventStateSource::hidSystem, 0));
    SessionEvent shift = SessionEvent::keyboard(56, true);
    // A modifier arrives as a flags change rather than a key-down, so the keyboard event is
    // retyped before its flags are set.
    shift.setType(SessionEventType::flagsChanged);
    shift.setFlags(SessionEventFlags::shift | SessionEventFlags::capsLock);
    stream.inject(shift);
    // Caps lock was in the event as well, but the reported state leaves it out and holds shift
    // alone.
    EXPECT_EQ(stream.flagsState(EventStateSource::hidSystem), SessionEventFlags::shift);
    EXPECT_EQ(stream.flagsState(EventStateSource::combinedSession), SessionEventFlags::shift);
    // The hardware holds a modifier no event told the taps about.
    stream.setHIDFlags(SessionEventFlags::command);
    EXPECT_EQ(stream.flagsState(EventStateSource::hidSystem), SessionEventFlags::command);
    EXPECT_EQ(stream.flagsState(EventStateSource::combinedSession), SessionEventFlags::shift);
}

TEST_F(SimulatedPointerAndKeysTest, DetachedMotionGivesDeltasOnly) {
    auto& stream = sim().eventStream();
    ASSERT_TRUE(stream.warpPointer(Point{100, 100}));
    EXPECT_EQ(sim().windowServer().pointerLocation(), (Point{100, 100}));
    ASSERT_TRUE(stream.associateMouseAndPointer(false));
    SessionEvent move = SessionEvent::mouse(SessionEventType::mouseMoved, Point{130, 90});
    // The delta is set by hand to match the step from x 100 to 130. While detached, it is the only
    // trace of the motion: the event's location is replaced by the resting point (100, 100).
    move.setDoubleField(SessionEventField::deltaX, 30);
    auto seen = stream.inject(move);
    EXPECT_EQ(seen.event.location(), (Point{100, 100}));
    EXPECT_EQ(seen.event.doubleField(SessionEventField::deltaX), 30);
    EXPECT_EQ(sim().windowServer().pointerLocation(), (Point{100, 100}));
    ASSERT_TRUE(stream.associateMouseAndPointer(true));
    // The same event, injected again once attached, now does move the pointer.
    stream.inject(move);
    EXPECT_EQ(sim().windowServer().pointerLocation(), (Point{130, 90}));
    stream.setWarpFails(true);
    EXPECT_FALSE(stream.warpPointer(Point{1, 1}));
    EXPECT_EQ(sim().windowServer().pointerLocation(), (Point{130, 90}));
    EXPECT_EQ(stream.warps(), (std::vector<Point>{{100, 100}, {1, 1}})) << "every warp asked for, refused ones too";
    stream.setDetachFails(true);
    EXPECT_FALSE(stream.associateMouseAndPointer(false));
    // A refused detach must leave the pointer attached, as the last successful call put it.
    EXPECT_TRUE(stream.isPointerAttached());
}

TEST_F(SimulatedPointerAndKeysTest, OwnActivationLandsLateOrNeverAndIsAnnounced) {
    auto& session = sim().session();
    std::vector<std::string> notices;
    auto observer = platform().notifications.addObserver("", nullptr, DeliveryQueue::postingThread,
                                                         [&](const Notification& note) { notices.push_back(note.name); });
    // The request is made at once but takes effect 0.3 later, so the session is still inactive
    // right after activate.
    session.setOwnActivationDelay(0.3);
    platform().application.activate(true);
    EXPECT_FALSE(session.isActive());
    sim().advance(0.3);
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(notices, std::vector<std::string>{kApplicationDidBecomeActiveNotification});
    // Bringing Finder forward is what makes the application resign, and it starts the next part
    // from an inactive state.
    session.activateApplication(session.findRunning(SimulatedSession::kFinderBundleIdentifier));
    EXPECT_EQ(notices.back(), kApplicationDidResignActiveNotification);
    // With no delay at all the activation never lands; the long advance shows that it isn't merely
    // late.
    session.setOwnActivationDelay(std::nullopt);
    platform().application.activate(true);
    sim().advance(5);
    EXPECT_FALSE(session.isActive());
    // A pending activation is void once another application came forward.
    session.setOwnActivationDelay(0.5);
    platform().application.activate(true);
    // The other application comes forward before the 0.5 has passed. Advancing by 1 goes beyond
    // that moment, and the application must still be inactive.
    session.activateApplication(session.launchApplication(std::string("com.example.other"), "Other", false));
    sim().advance(1);
    EXPECT_FALSE(session.isActive());
}

TEST_F(SimulatedPointerAndKeysTest, SleepAndWakeAreAnnounced) {
    std::vector<std::string> notices;
    // Sleep and wake are observed on the workspace's centre, not on the application's own one used
    // for activation.
    auto observer = platform().workspaceNotifications.addObserver("", nullptr, DeliveryQueue::postingThread,
                                                                  [&](const Notification& note) { notices.push_back(note.name); });
    sim().session().sleep();
    sim().session().wake();
    EXPECT_EQ(notices, (std::vector<std::string>{kWorkspaceWillSleep, kWorkspaceDidWake}));
}

}  // namespace
}  // namespace kestrune
