/*
 * Follows simulated input events from where they enter to the process that gets them. An injected
 * event passes the session's taps, newest first, each of which may change or swallow it; what is
 * left goes to one application, with local monitors watching this application's events and global
 * monitors those of others. Events posted to a process skip the taps. The stream records
 * deliveries, posts and pointer warps up to a fixed number. The last tests cover the session
 * behind it: the accessibility permission that taps depend on, how it is kept between runs, and
 * the notices the session sends out.
 */
#include "Platform/Accessibility.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Support/PlatformTest.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::PlatformTest;
namespace Type = SessionEventType;

class SimulatedEventStreamTest : public PlatformTest {
protected:
    // The permission comes first because taps are refused without it. Lightroom is launched into
    // the foreground, so injected keys go to it unless a test brings something else to the front.
    SimulatedEventStreamTest() {
        session().setTrusted(true, false);
        lightroom = session().launchApplication(std::string("com.adobe.LightroomClassicCC7"), "Lightroom");
    }
    SimulatedSession& session() { return sim().session(); }
    SimulatedEventStream& stream() { return sim().eventStream(); }
    EventTapPortPtr tap(std::uint64_t mask, TapCallback callback) {
        return platform().eventTaps.createSessionTap(mask, std::move(callback));
    }
    // Lists the key codes a process received, oldest first, as they were on arrival and so after
    // any change a tap made.
    std::vector<std::uint16_t> receivedCodes(int pid) {
        std::vector<std::uint16_t> codes;
        for (const auto& entry : stream().received(pid)) codes.push_back(entry.event.keyCode());
        return codes;
    }
    SimulatedApplicationPtr lightroom;
};

TEST_F(SimulatedEventStreamTest, TheNewestTapSeesEventsFirstAndMayChangeOrSwallowThem) {
    std::vector<std::string> calls;
    auto older = tap(Type::maskBit(Type::keyDown), [&](std::uint32_t, SessionEvent& event) {
        calls.push_back("older saw " + std::to_string(event.keyCode()));
        return event.keyCode() == 7 ? TapVerdict::swallow : TapVerdict::pass;
    });
    // Made second, so it is asked first. It changes key downs only: 1 becomes 7, which the older
    // tap swallows, and 2 becomes 3, which goes through.
    auto newer = tap(Type::maskBit(Type::keyDown) | Type::maskBit(Type::keyUp), [&](std::uint32_t type, SessionEvent& event) {
        calls.push_back("newer saw " + std::to_string(event.keyCode()));
        if (type == Type::keyDown && event.keyCode() == 1) event.setIntegerField(SessionEventField::keyboardKeycode, 7);
        if (type == Type::keyDown && event.keyCode() == 2) event.setIntegerField(SessionEventField::keyboardKeycode, 3);
        return TapVerdict::pass;
    });

    auto swallowed = stream().inject(SessionEvent::keyboard(1, true));  // changed to 7 by the newer tap, swallowed by the older
    auto changed = stream().inject(SessionEvent::keyboard(2, true));
    auto keyUp = stream().inject(SessionEvent::keyboard(2, false));  // outside the older tap's mask
    EXPECT_FALSE(swallowed.delivered);
    EXPECT_TRUE(changed.delivered);
    EXPECT_EQ(changed.event.keyCode(), 3);
    EXPECT_EQ(changed.pid, lightroom->processIdentifier());
    EXPECT_TRUE(keyUp.delivered);
    EXPECT_EQ(calls, (std::vector<std::string>{"newer saw 1", "older saw 7", "newer saw 2", "older saw 3", "newer saw 2"}));
    // The 3 is the changed key down and the 2 the key up, which the newer tap left alone. The
    // swallowed 7 never arrived.
    EXPECT_EQ(receivedCodes(lightroom->processIdentifier()), (std::vector<std::uint16_t>{3, 2}));

    // A disabled tap sees nothing; an invalidated one is gone.
    newer->setEnabled(false);
    // With the newer tap off and the older gone, key 1 arrives as 1, neither changed nor
    // swallowed.
    older->invalidate();
    calls.clear();
    stream().inject(SessionEvent::keyboard(1, true));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(receivedCodes(lightroom->processIdentifier()).back(), 1);
}

TEST_F(SimulatedEventStreamTest, ASlowCallbackGetsItsTapSwitchedOffAndIsToldSo) {
    // Callbacks get 0.5 seconds of virtual time; the one below uses 0.6 by moving the clock
    // itself.
    stream().setTapTimeout(0.5);
    std::vector<std::uint32_t> types;
    auto slow = tap(Type::maskBit(Type::keyDown), [&](std::uint32_t type, SessionEvent& event) {
        types.push_back(type);
        // The notice that a tap was switched off comes through the same callback. It has to return
        // before the slow part, since it carries no key to change.
        if (Type::isTapDisabled(type)) return TapVerdict::pass;
        event.setIntegerField(SessionEventField::keyboardKeycode, 9);
        sim().clock().advanceBy(0.6);
        // This verdict comes too late to count, and so does the key code set above: the event is
        // delivered, still with key 4.
        return TapVerdict::swallow;
    });
    auto injected = stream().inject(SessionEvent::keyboard(4, true));
    EXPECT_TRUE(injected.delivered) << "the system stopped waiting";
    EXPECT_EQ(injected.event.keyCode(), 4) << "the event goes on as it reached the slow tap";
    EXPECT_FALSE(slow->isEnabled());
    EXPECT_EQ(types, (std::vector<std::uint32_t>{Type::keyDown, Type::tapDisabledByTimeout}));

    // Switched off for user input: told at once.
    slow->setEnabled(true);
    types.clear();
    stream().disableTap(slow, true);
    EXPECT_EQ(types, (std::vector<std::uint32_t>{Type::tapDisabledByUserInput}));
    EXPECT_FALSE(slow->isEnabled());
}

TEST_F(SimulatedEventStreamTest, ATapInvalidatedAndDroppedInsideItsCallbackKeepsTheCallbackAlive) {
    auto state = std::make_shared<std::string>("alive");
    std::weak_ptr<std::string> watch = state;
    EventTapPortPtr port;
    // The callback owns a share of the string and reaches its own port by reference. It
    // invalidates the port and then drops it while it is still running, so the stream must hold on
    // to the callback until it returns; otherwise the append below would use a destroyed capture.
    port = tap(Type::maskBit(Type::keyDown), [state, &port](std::uint32_t, SessionEvent&) {
        port->invalidate();
        port.reset();
        // The callback's captures must still be there.
        state->append(" and well");
        return TapVerdict::swallow;
    });
    // Leaves the callback's copy as the only owner, so the weak pointer expires exactly when the
    // callback is destroyed.
    state.reset();
    auto injected = stream().inject(SessionEvent::keyboard(1, true));
    EXPECT_FALSE(injected.delivered);
    EXPECT_TRUE(watch.expired()) << "released once the callback returned";
    // The tap swallowed every event while it lived, so this delivery shows that it is gone.
    EXPECT_TRUE(stream().inject(SessionEvent::keyboard(1, true)).delivered);
}

TEST_F(SimulatedEventStreamTest, PostedEventsGoToTheirProcessAlonePastEveryTap) {
    int tapped = 0;
    // A mask with every bit set, so a posted event cannot pass this tap merely because of its
    // type.
    auto port = tap(~std::uint64_t{0}, [&](std::uint32_t, SessionEvent&) {
        ++tapped;
        return TapVerdict::swallow;
    });
    auto keyUp = platform().eventTaps.createKeyboardEvent(6, false);
    ASSERT_TRUE(keyUp);
    EXPECT_EQ(keyUp->type(), Type::keyUp);
    EXPECT_EQ(keyUp->flags(), 0u);
    platform().eventTaps.postToPid(lightroom->processIdentifier(), *keyUp);
    // There is no process with this number. The post is still recorded, as the second entry in
    // posts().
    platform().eventTaps.postToPid(99999, *keyUp);
    EXPECT_EQ(tapped, 0);
    auto received = stream().received(lightroom->processIdentifier());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].posted);
    ASSERT_EQ(stream().posts().size(), 2u);
    EXPECT_EQ(stream().posts()[1].pid, 99999);

    // Creating an event can fail, and the caller gets nothing back; both ways of making one are
    // covered.
    stream().setEventCreationFails(true);
    EXPECT_FALSE(platform().eventTaps.createKeyboardEvent(6, false));
    EXPECT_FALSE(platform().eventTaps.createEvent());
}

TEST_F(SimulatedEventStreamTest, OnlyTheMostRecentDeliveriesAreKeptWhateverProcessTheyWentTo) {
    // The last argument keeps this application out of the foreground, so injected events still go
    // to Lightroom.
    const auto other = session().launchApplication(std::string("com.example.Other"), "Other", false);
    const int lightroomPid = lightroom->processIdentifier();
    const int otherPid = other->processIdentifier();
    // Deliveries alternate between the two processes; each carries its number as its time stamp.
    const std::size_t total = SimulatedEventStream::kReceivedKept + 7;
    for (std::size_t number = 0; number < total; ++number) {
        SessionEvent event = SessionEvent::keyboard(1, true);
        event.setTimestamp(number + 1);
        // Even numbers are injected and reach Lightroom, odd ones are posted to the other process.
        // The stamp is the number plus one, so Lightroom gets the odd stamps and the other process
        // the even ones.
        if (number % 2 == 0) {
            stream().inject(event);
        } else {
            platform().eventTaps.postToPid(otherPid, event);
        }
    }
    auto stamps = [&](int pid) {
        std::vector<std::uint64_t> kept;
        for (const auto& entry : stream().received(pid)) kept.push_back(entry.event.timestamp());
        return kept;
    };
    const auto toLightroom = stamps(lightroomPid);
    const auto toOther = stamps(otherPid);
    // The limit is on both processes together, not on each one.
    EXPECT_EQ(toLightroom.size() + toOther.size(), SimulatedEventStream::kReceivedKept);
    // The seven oldest went: numbers 0…6 (stamps 1…7); the newest is kept, in order.
    ASSERT_FALSE(toLightroom.empty());
    ASSERT_FALSE(toOther.empty());
    // Stamps 1 to 7 are gone. The oldest one left is 8, which went to the other process, and
    // Lightroom's oldest is 9.
    EXPECT_EQ(toLightroom.front(), 9u);
    EXPECT_EQ(toOther.front(), 8u);
    EXPECT_EQ(std::max(toLightroom.back(), toOther.back()), total);
    EXPECT_TRUE(std::is_sorted(toLightroom.begin(), toLightroom.end()));
    EXPECT_TRUE(std::is_sorted(toOther.begin(), toOther.end()));

    stream().clearRecords();
    EXPECT_TRUE(stream().received(lightroomPid).empty());
    // Clearing empties the records but does not stop the recording.
    stream().inject(SessionEvent::keyboard(2, true));
    EXPECT_EQ(receivedCodes(lightroomPid), std::vector<std::uint16_t>{2});
}

TEST_F(SimulatedEventStreamTest, PostsSessionPostsAndWarpsKeepOnlyTheirMostRecent) {
    // Each record numbers its entries from 1 (a time stamp, or a point's x) and gets seven more
    // than it keeps: the seven oldest go, the rest stay in order.
    const std::size_t total = SimulatedEventStream::kReceivedKept + 7;
    const int pid = lightroom->processIdentifier();
    for (std::size_t number = 1; number <= total; ++number) {
        SessionEvent event = SessionEvent::keyboard(1, number % 2 == 1);
        event.setTimestamp(number);
        // Each round adds one entry to each of the three records, so each gets the same total and
        // each limit is tested apart from the others.
        platform().eventTaps.postToPid(pid, event);
        platform().eventTaps.postToSession(event);
        stream().warpPointer(Point{static_cast<double>(number), 5});
    }
    std::vector<std::uint64_t> posts, sessionPosts;
    std::vector<double> warps;
    for (const auto& post : stream().posts()) posts.push_back(post.event.timestamp());
    for (const auto& event : stream().sessionPosts()) sessionPosts.push_back(event.timestamp());
    for (const auto& point : stream().warps()) warps.push_back(point.x);
    // One check for all three records, though they hold different number types. The size is
    // asserted first, so front() and back() are not called on an empty record.
    const auto check = [&](const auto& kept, const char* record) {
        ASSERT_EQ(kept.size(), SimulatedEventStream::kReceivedKept) << record;
        // With seven dropped, the oldest entry left is number 8.
        EXPECT_EQ(kept.front(), 8u) << record;
        EXPECT_EQ(kept.back(), total) << record;
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end())) << record;
    };
    check(posts, "posts");
    check(sessionPosts, "session posts");
    check(warps, "warps");
}

TEST_F(SimulatedEventStreamTest, GlobalMonitorsSeeOnlyEventsForOtherApplications) {
    std::vector<std::uint32_t> seen;
    auto monitor = platform().eventTaps.addGlobalMonitor(Type::maskBit(Type::leftMouseDown) | Type::maskBit(Type::keyDown),
                                                         [&](const SessionEvent& event) { seen.push_back(event.type()); });
    ASSERT_TRUE(monitor);
    stream().inject(SessionEvent::mouse(Type::leftMouseDown, Point{10, 20}));
    // Outside the monitor's mask, so it is not reported, but the pointer moves all the same.
    stream().inject(SessionEvent::mouse(Type::mouseMoved, Point{30, 40}));
    EXPECT_EQ(sim().windowServer().pointerLocation(), (Point{30, 40}));
    session().activate(true);  // this application in front
    // Key downs are in the mask. This one is missing from the list below only because it goes to
    // this application.
    stream().inject(SessionEvent::keyboard(1, true));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{Type::leftMouseDown}));
    // The handle owns the monitor: dropping it takes the monitor away.
    monitor.reset();
    EXPECT_EQ(stream().globalMonitorCount(), 0u);
}

TEST_F(SimulatedEventStreamTest, LocalMonitorsSeeClicksOnTheApplicationsWindowsAndMayDropThem) {
    PanelSettings settings;
    auto panel = platform().panels.makePanel(Rect(100, 100, 60, 40), settings);  // bottom-left coordinates
    panel->orderFrontRegardless();
    const double height = sim().windowServer().screens().front().frame.height();
    // Events count from the top of the screen, panels from the bottom. A y of height - 120 is 120
    // from the bottom, inside the panel's 100 to 140, and x 120 is inside its 100 to 160.
    const Point onPanel{120, height - 120};
    std::vector<std::uint32_t> local, global;
    bool drop = false;
    // A local monitor decides about the event as well as seeing it: returning the event passes it
    // on, returning nothing drops it.
    auto localMonitor = platform().eventTaps.addLocalMonitor(
        Type::maskBit(Type::leftMouseDown) | Type::maskBit(Type::leftMouseUp) | Type::maskBit(Type::flagsChanged),
        [&](const SessionEvent& event) -> std::optional<SessionEvent> {
            local.push_back(event.type());
            if (drop) return std::nullopt;
            return event;
        });
    auto globalMonitor = platform().eventTaps.addGlobalMonitor(Type::maskBit(Type::leftMouseDown),
                                                               [&](const SessionEvent& event) { global.push_back(event.type()); });
    auto own = session().currentApplication()->processIdentifier();

    auto injected = stream().inject(SessionEvent::mouse(Type::leftMouseDown, onPanel));
    EXPECT_EQ(injected.pid, own) << "a click on the panel goes to this application, Lightroom in front or not";
    EXPECT_EQ(sim().windowServer().pressedMouseButtons() & 1u, 1u);
    stream().inject(SessionEvent::mouse(Type::leftMouseUp, onPanel));
    EXPECT_EQ(sim().windowServer().pressedMouseButtons() & 1u, 0u);
    // Beside the panel, so the click goes to Lightroom and the global monitor sees it instead of
    // the local one. No event shows up in both lists.
    stream().inject(SessionEvent::mouse(Type::leftMouseDown, Point{500, 500}));
    EXPECT_EQ(local, (std::vector<std::uint32_t>{Type::leftMouseDown, Type::leftMouseUp}));
    EXPECT_EQ(global, (std::vector<std::uint32_t>{Type::leftMouseDown}));

    drop = true;
    injected = stream().inject(SessionEvent::mouse(Type::leftMouseDown, onPanel));
    // The monitor's refusal is the only difference from the first click on the same point.
    EXPECT_FALSE(injected.delivered);
    panel->orderOut();
    injected = stream().inject(SessionEvent::mouse(Type::leftMouseDown, onPanel));
    EXPECT_EQ(injected.pid, lightroom->processIdentifier()) << "a hidden panel takes no clicks";
    // A change of the modifier keys has no place on the screen to decide its target; it follows
    // the application in front.
    session().activate(true);
    SessionEvent flags(Type::flagsChanged);
    stream().inject(flags);
    EXPECT_EQ(local.back(), Type::flagsChanged) << "with this application in front its keys are its own";
    localMonitor.reset();
    EXPECT_EQ(stream().localMonitorCount(), 0u);
}

TEST_F(SimulatedEventStreamTest, TapsAreRefusedWithoutThePermissionOrWhenTheSessionRefuses) {
    auto pass = [](std::uint32_t, SessionEvent&) { return TapVerdict::pass; };
    session().setTrusted(false, false);
    // The permission and the session's own refusal are tried one at a time, each with the other
    // out of the way, so each is shown to be enough by itself. The last call shows that nothing
    // stays refused once both are lifted.
    EXPECT_FALSE(tap(1, pass));
    session().setTrusted(true, false);
    stream().setRefusesTaps(true);
    EXPECT_FALSE(tap(1, pass));
    stream().setRefusesTaps(false);
    EXPECT_TRUE(tap(1, pass));
}

TEST_F(SimulatedEventStreamTest, AKeptPermissionOutlivesTheRunOfTheSession) {
    const auto root = session().systemRoot();
    const auto file = session().trustFile();
    session().setTrusted(false);
    EXPECT_FALSE(std::filesystem::exists(file)) << "kept only when the session is asked to keep it";
    // From here on the session reads and writes the trust file; the change just before it left no
    // file behind.
    session().keepTrustAcrossRuns();
    EXPECT_FALSE(session().isProcessTrusted()) << "nothing kept yet";
    session().setTrusted(true);
    EXPECT_EQ(Files::readRegularFile(file, 64), "granted");

    std::vector<std::string> announced;
    // Observed on the posting thread, so a notice is in the list as soon as the call that caused
    // it returns.
    auto observer = platform().distributedNotifications.addObserver(
        kAccessibilityApiNotification, nullptr, DeliveryQueue::postingThread,
        [&](const Notification& notification) { announced.push_back(notification.name); });
    // Stands for a later launch: a second session on the same system root, which shares only the
    // files with the first one. What it knows of the permission it must have read from there.
    const auto nextRun = [&] {
        SimulatedSession next(sim().clock(), platform().workspaceNotifications, platform().distributedNotifications, root);
        next.keepTrustAcrossRuns();
        return next.isProcessTrusted();
    };
    EXPECT_TRUE(nextRun());
    EXPECT_TRUE(announced.empty()) << "a kept permission is there from the start, not a change";
    session().setTrusted(false);
    // A permission taken away is written down too, so the next run does not find the old grant.
    EXPECT_EQ(Files::readRegularFile(file, 64), "denied");
    EXPECT_FALSE(nextRun());
}

// An application dropped into the Accessibility list, as System Settings takes one: this
// application's own bundle grants the permission (announced, and kept); another application's
// bundle, a folder that is no bundle or nothing at all changes nothing.
TEST_F(SimulatedEventStreamTest, TheApplicationsOwnBundleDroppedIntoTheAccessibilityListGrantsThePermission) {
    const auto folder = session().systemRoot() / "Dropped";
    // Makes a folder with a property list that holds nothing but the identifier, which is enough
    // for the session to know whose bundle it is.
    auto bundle = [&](const std::string& name, const std::string& identifier) {
        const auto path = folder / name;
        Files::createDirectory(path / "Contents");
        Files::writeAtomically(path / "Contents/Info.plist",
                               PlistValue(PlistValue::Dictionary{{"CFBundleIdentifier", PlistValue(identifier)}}).toXml());
        return path;
    };
    const auto own = bundle("Kestrune.app", SimulatedSession::kOwnBundleIdentifier);
    struct Refused {
        std::filesystem::path path;
        const char* what;
    };
    // The second case has the right identifier but no ".app" in its name, so the identifier alone
    // does not grant anything.
    const Refused refused[] = {
        {bundle("Other.app", "com.example.other"), "another application"},
        {bundle("Kestrune", SimulatedSession::kOwnBundleIdentifier), "a folder that is no application bundle"},
        {folder / "Missing.app", "nothing there"},
    };
    session().setTrusted(false, false);
    session().keepTrustAcrossRuns();
    std::vector<std::string> announced;
    // Added after the permission was taken away above, so the list counts only what the drops
    // themselves announce.
    auto observer = platform().distributedNotifications.addObserver(
        kAccessibilityApiNotification, nullptr, DeliveryQueue::postingThread,
        [&](const Notification& notification) { announced.push_back(notification.name); });
    for (const auto& r : refused) {
        EXPECT_FALSE(session().addToAccessibilityList(r.path)) << r.what;
        EXPECT_FALSE(session().isProcessTrusted()) << r.what;
    }
    EXPECT_TRUE(announced.empty());
    // Appending an empty path adds a trailing separator, which leaves the path without a file
    // name. The session must still recognise the bundle.
    EXPECT_TRUE(session().addToAccessibilityList(own / "")) << "its folder's address, ending in \"/\"";
    EXPECT_TRUE(session().isProcessTrusted());
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(Files::readRegularFile(session().trustFile(), 64), "granted");
}

TEST_F(SimulatedEventStreamTest, TheSessionCountsBeepsAndAnnouncesSpaceChangesSleepAndSessionSwitches) {
    std::vector<std::string> notices;
    std::vector<ObserverHandle> observers;
    // One list collects all three kinds of notice, so it shows their order too: the same as that
    // of the calls below.
    for (const char* name : {kWorkspaceActiveSpaceDidChange, kWorkspaceWillSleep, kWorkspaceSessionDidResignActive}) {
        observers.push_back(platform().workspaceNotifications.addObserver(
            name, nullptr, DeliveryQueue::main, [&](const Notification& notification) { notices.push_back(notification.name); }));
    }
    platform().application.beep();
    platform().application.beep();
    session().changeActiveSpace();
    session().sleep();
    session().resignSessionActive();
    EXPECT_EQ(session().beepCount(), 2);
    EXPECT_EQ(notices, (std::vector<std::string>{"NSWorkspaceActiveSpaceDidChangeNotification", "NSWorkspaceWillSleepNotification",
                                                 "NSWorkspaceSessionDidResignActiveNotification"}));
}

}  // namespace
}  // namespace kestrune
