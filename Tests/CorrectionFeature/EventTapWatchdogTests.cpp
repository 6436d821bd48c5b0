/*
 * Checks how the watchdog follows the Accessibility permission: a loss switches the registered
 * taps off at once but is reported only after it has lasted the revocation delay, and a return is
 * reported only if the loss was. Some tests call check() with a chosen trust and uptime, so no
 * clock is involved. Others call start() and move virtual time, so that checks come from
 * permission notices and the repeating timer. Both kinds read the outcome from the two report
 * counters in the fixture and from the state of the taps.
 */
#include "Support/PlatformTest.hpp"

#include "CorrectionFeature/EventTapWatchdog.hpp"

#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

class EventTapWatchdogTest : public testing::PlatformTest {
protected:
    SimulatedSession& session() { return sim().session(); }
    double uptime() { return sim().clock().uptime(); }

    // Both callbacks write to the fixture's counters, so reports are counted from this call on;
    // transitions made before it leave no trace in them.
    void countReports(EventTapWatchdog& watchdog) {
        watchdog.onRevoked = [this] { ++revoked; };
        watchdog.onRegranted = [this] { ++regranted; };
    }
    // The caller shares ownership of the ports with the watchdog, so a test can still inspect a
    // port after the watchdog has dropped it.
    std::vector<std::shared_ptr<SimulatedEventTapPort>> registerPorts(EventTapWatchdog& watchdog, int count) {
        std::vector<std::shared_ptr<SimulatedEventTapPort>> ports;
        for (int i = 0; i < count; ++i) {
            ports.push_back(sim().eventStream().createEventTapPort());
            watchdog.registerTap(ports.back());
        }
        return ports;
    }
    static int enabledCount(const std::vector<std::shared_ptr<SimulatedEventTapPort>>& ports) {
        int enabled = 0;
        for (auto& port : ports) enabled += port->isEnabled() ? 1 : 0;
        return enabled;
    }

    int revoked = 0;
    int regranted = 0;
};

// ---- The trust evaluation, row by row -------------------------------------------------------

enum class From { unchecked, neverGranted, granted, missing, revoked };

// Expected and observed states both pass through this function, so the six decimals of
// std::to_string match: 101 gives "missing since 101.000000" on both sides.
std::string missingSince(double t) { return "missing since " + std::to_string(t); }

// A tap made of four functions in the order valid, enabled, switch on, switch off. They capture
// this object's address, so it must stay in place for as long as the watchdog may run a check.
struct FakeTap {
    bool enabled = true;
    EventTapWatchdog::Tap tap() {
        return {[] { return true; }, [this] { return enabled; }, [this] { enabled = true; }, [this] { enabled = false; }};
    }
};

TEST_F(EventTapWatchdogTest, TrustEvaluationFollowsItsTransitionTable) {
    // Reaching each state from a new watchdog (uptimes in seconds); Missing starts at 101.
    auto reach = [](EventTapWatchdog& w, From from) {
        // Revoked needs two failed checks: the one at 101 starts the loss, and the one at 102
        // finds it 1 s old, past the 0.5 s delay. Missing can be reached only with a positive
        // delay, because with 0 the check at 101 would already revoke; the rows with delays of 0
        // and -1 therefore start from granted.
        switch (from) {
        case From::unchecked: break;
        case From::neverGranted: w.check(false, 100); break;
        case From::granted: w.check(true, 100); break;
        case From::missing: w.check(true, 100), w.check(false, 101); break;
        case From::revoked: w.check(true, 100), w.check(false, 101), w.check(false, 102); break;
        }
    };
    struct Row {
        From from;
        bool trusted;
        double at;
        double delay;
        const char* answer;
        std::string to;
        bool tapOn;  // the tap after the check
    };
    // The missing rows measure from 101: at 101.25 the loss is 0.25 s old and goes on, at 101.5 it
    // is exactly 0.5 s old and counts as revoked. These times are exact in binary, so the boundary
    // row does not depend on rounding.
    const Row rows[] = {
        {From::unchecked, false, 105, 0.5, "none", "never granted", false},
        {From::neverGranted, false, 105, 0.5, "none", "never granted", false},
        {From::unchecked, true, 105, 0.5, "none", "granted", true},
        {From::neverGranted, true, 105, 0.5, "none", "granted", true},
        {From::granted, true, 105, 0.5, "none", "granted", true},
        {From::missing, true, 101.25, 0.5, "none", "granted", true},
        {From::granted, false, 105, 0.5, "none", missingSince(105), false},
        {From::missing, false, 101.25, 0.5, "none", missingSince(101), false},
        {From::missing, false, 101.5, 0.5, "revoked", "revoked", false},  // exactly the delay
        {From::missing, false, 104, 0.5, "revoked", "revoked", false},
        {From::revoked, false, 105, 0.5, "none", "revoked", false},
        {From::revoked, true, 105, 0.5, "regranted", "granted", false},  // the regrant check leaves taps off
        {From::granted, false, 105, 0.0, "revoked", "revoked", false},
        {From::granted, false, 105, -1.0, "revoked", "revoked", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "from " << static_cast<int>(row.from) << " trusted " << row.trusted
                                          << " at " << row.at << " delay " << row.delay);
        EventTapWatchdog watchdog(row.delay);
        FakeTap tap;
        // The tap is registered before the setup checks, so it enters the tested check in the
        // condition the starting state left it in: already off when coming from missing or
        // revoked.
        watchdog.registerTap(tap.tap());
        reach(watchdog, row.from);
        // The probing checks at the end of the previous row also count reports, so the counters
        // restart here. The callbacks are attached after reach() so that the setup transitions
        // stay uncounted.
        revoked = regranted = 0;
        countReports(watchdog);

        watchdog.check(row.trusted, row.at);
        // A single check may give at most one report; "several" matches no row, so a double report
        // fails.
        std::string answer = revoked + regranted > 1 ? "several"
                             : revoked                ? "revoked"
                             : regranted              ? "regranted"
                                                      : "none";
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(tap.enabled, row.tapOn);

        // Tell the state apart by how it answers later checks.
        std::string to;
        // The text before the number is 14 characters long. For a missing row the start of the
        // loss is taken from the expected state and then put to the test by the probes below.
        double since = row.to.rfind("missing", 0) == 0 ? std::stod(row.to.substr(14)) : row.at;
        if (!watchdog.lastTrusted()) {
            to = "unchecked";
        } else if (*watchdog.lastTrusted()) {
            to = "granted";
        } else {
            int revokedBefore = revoked;
            // A loss since 101 with a delay of 0.5 must stay silent at 101.49 and report at 101.5.
            // A report at the first probe means that the loss began earlier than the row says.
            watchdog.check(false, since + watchdog.revocationDelay() - 0.01);
            if (revoked != revokedBefore) {
                to = "missing since earlier than " + std::to_string(since);
            } else {
                watchdog.check(false, since + watchdog.revocationDelay());
                if (revoked != revokedBefore) {
                    to = missingSince(since);
                } else {
                    int regrantedBefore = regranted;
                    // Never granted and revoked both stay silent while the trust is missing. Only
                    // the return of the trust separates them, since it is reported after a
                    // revocation alone.
                    watchdog.check(true, since + 1000);
                    to = regranted != regrantedBefore ? "revoked" : "never granted";
                }
            }
        }
        EXPECT_EQ(to, row.to);
    }
}

// The flag is set by the reported revocation, not by the loss itself: it is still clear at 101 and
// set at 101.6, when the loss is 0.6 s old. It records the past, so the regrant does not clear it.
TEST_F(EventTapWatchdogTest, RevokedSinceLaunchStaysSetAfterARegrant) {
    EventTapWatchdog watchdog(0.5);
    countReports(watchdog);
    watchdog.check(true, 100);
    watchdog.check(false, 101);
    EXPECT_FALSE(watchdog.revokedSinceLaunch());
    watchdog.check(false, 101.6);
    EXPECT_TRUE(watchdog.revokedSinceLaunch());
    watchdog.check(true, 102);
    EXPECT_TRUE(watchdog.revokedSinceLaunch());
    // A second loss after the regrant is reported again.
    watchdog.check(false, 103);
    watchdog.check(false, 104);
    EXPECT_EQ(revoked, 2);
    EXPECT_EQ(regranted, 1);
}

// ---- Running on the main loop ----------------------------------------------------------------

TEST_F(EventTapWatchdogTest, RevocationSwitchesTapsOffAtOnceAndIsReportedOnceAfterTheDelay) {
    // The trust must be there before start(), because a loss counts as a revocation only after a
    // check has seen the permission granted.
    session().setTrusted(true);
    auto& watchdog = EventTapWatchdog::shared();
    countReports(watchdog);
    auto ports = registerPorts(watchdog, 2);
    watchdog.start();
    double started = uptime();

    sim().advance(0.3);
    session().setTrusted(false);  // announced: checked at once
    EXPECT_EQ(enabledCount(ports), 0);
    EXPECT_EQ(revoked, 0);

    // Checks at +0.4 (the notice's second look), +0.5 and +0.75 find it missing for less than 0.5 s.
    sim().advance(started + 0.99 - uptime());
    // Measuring from the start puts this at +0.99 whatever the uptime was. The loss began at +0.3,
    // so the last check so far, at +0.75, found it 0.45 s old.
    EXPECT_EQ(revoked, 0);
    sim().advance(0.02);  // +1.0: missing for 0.7 s
    EXPECT_EQ(revoked, 1);
    EXPECT_TRUE(watchdog.revokedSinceLaunch());

    sim().advance(5);
    EXPECT_EQ(revoked, 1);
    EXPECT_EQ(regranted, 0);
    for (auto& port : ports) {
        EXPECT_FALSE(port->isEnabled());
        // One call per port shows that later failed checks leave a tap that is already off alone.
        EXPECT_EQ(port->disableCalls(), 1);
    }
}

TEST_F(EventTapWatchdogTest, AShortLossSwitchesTapsOffAndOnWithoutReports) {
    session().setTrusted(true);
    EventTapWatchdog watchdog(0.5);
    countReports(watchdog);
    auto ports = registerPorts(watchdog, 2);
    watchdog.start();
    sim().advance(0.3);
    session().setTrusted(false);
    EXPECT_EQ(enabledCount(ports), 0);
    // The trust returns 0.3 s into the loss, inside the 0.5 s delay. The watchdog is then still in
    // the missing state, from which the check that sees the trust switches the taps on itself and
    // reports nothing.
    sim().advance(0.3);
    session().setTrusted(true);
    EXPECT_EQ(enabledCount(ports), 2);
    sim().advance(3);
    EXPECT_EQ(revoked, 0);
    EXPECT_EQ(regranted, 0);
    EXPECT_EQ(watchdog.reenabledCount(), 2);
    EXPECT_FALSE(watchdog.revokedSinceLaunch());
}

TEST_F(EventTapWatchdogTest, ARegrantAfterARevocationIsReportedOnceAndTapsReturnAtTheNextCheck) {
    session().setTrusted(true);
    EventTapWatchdog watchdog(0.5);
    countReports(watchdog);
    auto ports = registerPorts(watchdog, 2);
    watchdog.start();
    session().setTrusted(false);
    sim().advance(1);
    ASSERT_EQ(revoked, 1);

    // After a reported revocation the check that sees the trust again only reports it. The taps
    // stay off until the following check, unlike after a short loss.
    session().setTrusted(true);
    EXPECT_EQ(regranted, 1);
    EXPECT_EQ(enabledCount(ports), 0);
    EXPECT_EQ(watchdog.reenabledCount(), 0);

    sim().advance(0.15);  // the notice's second look
    EXPECT_EQ(enabledCount(ports), 2);
    EXPECT_EQ(watchdog.reenabledCount(), 2);
    sim().advance(2);
    EXPECT_EQ(regranted, 1);
    EXPECT_EQ(revoked, 1);
}

TEST_F(EventTapWatchdogTest, LaunchingWithoutThePermissionReportsNothingWhenItIsGranted) {
    EventTapWatchdog watchdog(0.5);
    countReports(watchdog);
    auto ports = registerPorts(watchdog, 2);
    watchdog.start();
    EXPECT_EQ(enabledCount(ports), 0);  // switched off by the first check
    sim().advance(10);

    // No notice is sent, so 0.3 s is waited to pass the timer's next check at a quarter of a
    // second.
    session().setTrusted(true, false);  // unannounced: the timer finds it
    sim().advance(0.3);
    EXPECT_EQ(enabledCount(ports), 2);
    EXPECT_EQ(watchdog.reenabledCount(), 2);
    EXPECT_EQ(revoked, 0);
    EXPECT_EQ(regranted, 0);
    EXPECT_FALSE(watchdog.revokedSinceLaunch());
}

TEST_F(EventTapWatchdogTest, AnInvalidatedPortIsDroppedAndReleasedAtTheNextCheck) {
    // Both values are tried because a trusted check switches taps on and an untrusted one switches
    // them off, and a dead port has to be dropped on either path.
    for (bool trusted : {true, false}) {
        EventTapWatchdog watchdog(0.5);
        auto port = sim().eventStream().createEventTapPort();
        std::weak_ptr<SimulatedEventTapPort> weak = port;
        watchdog.registerTap(port);
        port->invalidate();
        // With the test's own reference gone, the weak pointer shows whether the watchdog still
        // holds the port.
        port.reset();
        ASSERT_FALSE(weak.expired()) << "the watchdog keeps its port";
        watchdog.check(trusted, uptime());
        EXPECT_TRUE(weak.expired()) << trusted;
    }
}

TEST_F(EventTapWatchdogTest, ATapTheSystemDisabledIsSwitchedOnByTheNextTrustedCheck) {
    session().setTrusted(true);
    EventTapWatchdog watchdog(0.5);
    auto ports = registerPorts(watchdog, 2);
    // check() returns how many taps it switched on in this run, while reenabledCount() adds them
    // up over all runs.
    EXPECT_EQ(watchdog.check(true, uptime()), 0);
    ports[1]->disableBySystem();
    EXPECT_EQ(watchdog.check(true, uptime()), 1);
    EXPECT_EQ(enabledCount(ports), 2);
    EXPECT_EQ(watchdog.reenabledCount(), 1);
    EXPECT_EQ(ports[0]->enableCalls(), 0);
}

// A gone tap among others is dropped at the next check, which still looks at every other one; and
// a check run from within a tap's operation leaves the running check's list whole.
TEST_F(EventTapWatchdogTest, EachCheckLooksAtEveryTapAlsoWhenOneIsGoneOrAnotherCheckRunsWithin) {
    EventTapWatchdog watchdog(0.5);
    auto ports = registerPorts(watchdog, 3);
    ports[1]->invalidate();
    ports[0]->disableBySystem();
    ports[2]->disableBySystem();
    EXPECT_EQ(watchdog.check(true, uptime()), 2);
    EXPECT_TRUE(ports[0]->isEnabled());
    EXPECT_TRUE(ports[2]->isEnabled());
    EXPECT_EQ(ports[1]->enableCalls(), 0);

    struct Tap {
        bool valid = true;
        bool enabled = false;
    };
    // The vector gets its full size first and does not grow afterwards, because the functions
    // registered below keep references to its elements.
    std::vector<Tap> taps(4);
    int nested = 0;
    for (auto& tap : taps) {
        watchdog.registerTap({[&tap] { return tap.valid; }, [&tap] { return tap.enabled; },
                              [&tap, &nested, &watchdog, this] {
                                  // The tap is marked on before the inner check runs, so that
                                  // check passes over it. The counter lets only the first switch
                                  // start an inner check, which keeps the nesting one level deep.
                                  tap.enabled = true;
                                  if (nested++ == 0) watchdog.check(true, uptime());
                              },
                              [&tap] { tap.enabled = false; }});
    }
    taps[3].valid = false;
    // The first tap's switch runs a check that switches on the second and third; the outer check
    // then finds them on.
    EXPECT_EQ(watchdog.check(true, uptime()), 1);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(taps[i].enabled) << i;
    EXPECT_FALSE(taps[3].enabled) << "gone";
    // One switch by the outer check and two by the inner one; the invalid fourth tap is not
    // switched.
    EXPECT_EQ(nested, 3);
    taps[0].enabled = false;
    EXPECT_EQ(watchdog.check(true, uptime()), 1) << "the next check still has the first tap";
    EXPECT_TRUE(taps[0].enabled);
    // Two ports at first, three taps in the nested run and the first tap once more make 6, so
    // switches made by an inner check are counted too.
    EXPECT_EQ(watchdog.reenabledCount(), 6);
}

TEST_F(EventTapWatchdogTest, ChecksGoOnWhileAMenuTracks) {
    session().setTrusted(true);
    EventTapWatchdog watchdog(0.5);
    auto ports = registerPorts(watchdog, 1);
    watchdog.start();
    sim().runLoop().setMenuTracking(true);
    ports[0]->disableBySystem();
    sim().advance(0.3);
    EXPECT_TRUE(ports[0]->isEnabled());
}

TEST_F(EventTapWatchdogTest, APermissionNoticeIsCheckedAgainATenthOfASecondLater) {
    session().setTrusted(true);
    EventTapWatchdog watchdog(0.5);
    auto ports = registerPorts(watchdog, 1);
    watchdog.start();
    // The notice arrives before the permission reads as changed.
    sim().advance(0.01);
    // Posted at +0.01, the notice is checked at once and again at +0.11. The permission is
    // withdrawn silently at +0.05, so only that second look can have switched the tap off by
    // +0.13.
    sim().platform().distributedNotifications.post(kAccessibilityApiNotification);
    EXPECT_TRUE(ports[0]->isEnabled());
    sim().advance(0.04);
    session().setTrusted(false, false);
    sim().advance(0.08);  // +0.13: past the second look, before the timer's +0.25
    EXPECT_FALSE(ports[0]->isEnabled());
}

TEST_F(EventTapWatchdogTest, StartingTwiceMakesOneTimerAndOneObserver) {
    EventTapWatchdog watchdog(0.5);
    watchdog.start();
    watchdog.start();
    EXPECT_EQ(sim().runLoop().pendingTimerCount(), 1u);
    EXPECT_EQ(sim().platform().distributedNotifications.observerCount(), 1u);
}

// Before the first check the current trust alone decides. Afterwards a return of the trust counts
// only once a check has seen it, whereas a loss counts at once, even before a check notices it.
TEST_F(EventTapWatchdogTest, MayEnableTapsWaitsForACheckThatSeesTheTrust) {
    EventTapWatchdog watchdog(0.5);
    EXPECT_FALSE(watchdog.mayEnableTaps());  // unchecked: the trust now decides
    session().setTrusted(true, false);
    EXPECT_TRUE(watchdog.mayEnableTaps());

    session().setTrusted(false, false);
    watchdog.start();
    session().setTrusted(true, false);
    EXPECT_FALSE(watchdog.mayEnableTaps());
    sim().advance(0.3);
    EXPECT_TRUE(watchdog.mayEnableTaps());
    session().setTrusted(false, false);
    EXPECT_FALSE(watchdog.mayEnableTaps());
}

TEST_F(EventTapWatchdogTest, AWatchdogThatIsGoneChecksNoMore) {
    session().setTrusted(true);
    auto watchdog = std::make_unique<EventTapWatchdog>(0.5);
    int checks = 0;
    // The validity function serves as the check counter: it is asked during each check, and its
    // answer is true every time, so the tap stays registered.
    watchdog->registerTap(EventTapWatchdog::Tap{[&] { return ++checks > 0; }, [] { return true; }, [] {}, [] {}});
    watchdog->start();
    sim().platform().distributedNotifications.post(kAccessibilityApiNotification);  // queues a second look
    int before = checks;
    watchdog.reset();
    // The repeating timer goes away with the watchdog. The queued second look stays in the run
    // loop and must still fire harmlessly, without touching the destroyed object or its taps.
    EXPECT_EQ(sim().runLoop().pendingTimerCount(), 1u);  // only the notice's second look is left
    sim().advance(1);
    EXPECT_EQ(checks, before);
    EXPECT_EQ(sim().runLoop().pendingTimerCount(), 0u);
}

TEST_F(EventTapWatchdogTest, TapsRegisteredFromAnotherThreadDuringChecksAreAllKept) {
    session().setTrusted(true);
    EventTapWatchdog watchdog(0.5);
    constexpr int kTaps = 200;
    // All ports are created and switched off before the thread starts, so the two threads share
    // the watchdog but neither changes this vector.
    std::vector<std::shared_ptr<SimulatedEventTapPort>> ports;
    for (int i = 0; i < kTaps; ++i) {
        ports.push_back(sim().eventStream().createEventTapPort());
        ports.back()->disableBySystem();
    }
    std::thread registrar([&] {
        for (auto& port : ports) watchdog.registerTap(port);
    });
    int switchedOn = 0;
    for (int i = 0; i < 50; ++i) switchedOn += watchdog.check(true, uptime());
    registrar.join();
    // Ports registered after the last check in the loop are picked up here, once the thread has
    // finished. A total of exactly 200 means that no registration was lost and no tap was switched
    // on twice.
    switchedOn += watchdog.check(true, uptime());
    EXPECT_EQ(switchedOn, kTaps);
    EXPECT_EQ(enabledCount(ports), kTaps);
}

}  // namespace
}  // namespace kestrune
