/*
 * Checks the rules that start, drive and end crop control from a status record and the user's key
 * presses. RecordLines makes a valid record in which a test replaces numbered lines, and each rule
 * is then asked with an explicit time, so no real clock is involved. A pending activation decides
 * whether to begin, wait or cancel, and a lease follows the record's owner and writes the texts to
 * be exchanged. The readiness grace and the banner rule keep state between calls, so the order of
 * their checks matters.
 */
#include "CorrectionCore/CropActivationPolicy.hpp"
#include "CorrectionCore/CropMotion.hpp"
#include "CorrectionCore/CropPendingActivation.hpp"
#include "CorrectionCore/CropReadinessGrace.hpp"
#include "CorrectionCore/CropToolLease.hpp"
#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/HoldBannerVisibility.hpp"
#include "StatusRecordFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

using testing::kGeneration;
using testing::kNow;
using testing::kSession;
using testing::RecordLines;
using Decision = CropPendingActivation::Decision;
using Focus = CropPendingActivation::Focus;

// Written in lower case on purpose: the exchanged texts further down must contain it in upper
// case.
const Uuid kActivation = *Uuid::parse("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");

TEST(CropActivationPolicy, PressInBothModes) {
    ScrubHoldIntent hold;
    EXPECT_FALSE(CropActivationPolicy::press(hold, std::nullopt, kNow, true));
    EXPECT_FALSE(hold.held());
    // The last argument selects toggle mode. The first press locks and the second unlocks, and
    // both return true because both were accepted.
    EXPECT_TRUE(CropActivationPolicy::press(hold, RecordLines().status(), kNow, true));
    EXPECT_TRUE(hold.locked());
    EXPECT_TRUE(CropActivationPolicy::press(hold, RecordLines().status(), kNow + 1, true));
    EXPECT_FALSE(hold.held());
    // The hold mode never locks by a double tap.
    ScrubHoldIntent held;
    ASSERT_TRUE(CropActivationPolicy::press(held, RecordLines().status(), 10.0, false));
    held.release(10.1);
    ASSERT_TRUE(CropActivationPolicy::press(held, RecordLines().status(), 10.2, false));
    EXPECT_FALSE(held.locked());
}

TEST(CropActivationPolicy, AwaitingAcknowledgement) {
    const auto ready = RecordLines().status();
    // The start is 0 so that the age is exactly the number passed. The wait lasts for less than
    // 0.45, and a time before the start does not count as waiting.
    EXPECT_TRUE(CropActivationPolicy::awaitingAcknowledgement(ready, kSession, 0.0, 0.449));
    EXPECT_FALSE(CropActivationPolicy::awaitingAcknowledgement(ready, kSession, 0.0, 0.45));
    EXPECT_FALSE(CropActivationPolicy::awaitingAcknowledgement(ready, kSession, 10.0, 9.9));
    const auto mine = RecordLines().set(4, "active").set(5, kSession).status();
    EXPECT_FALSE(CropActivationPolicy::awaitingAcknowledgement(mine, kSession, 10.0, 10.1));
    // The record is active for a different session than the one asked about, so the
    // acknowledgement is still outstanding.
    EXPECT_TRUE(CropActivationPolicy::awaitingAcknowledgement(mine, "OTHER", 10.0, 10.1));
    EXPECT_FALSE(CropActivationPolicy::awaitingAcknowledgement(RecordLines().set(11, "loading").status(), kSession, 10, 10.1));
}

TEST(CropActivationPolicy, NativeDragReady) {
    const auto lease = CropToolLease::make(RecordLines().status(), kActivation);
    struct Case {
        const char* name;
        std::string message;
        double age;
        bool ready;
    };
    // The message must split into exactly three parts with crop at both ends, while the middle may
    // be empty or hold anything. A record may be up to 0.2 old, that limit included, and one dated
    // 0.1 ahead is still taken.
    const Case cases[] = {
        {"crop, empty, crop", "crop||crop", 0, true},   {"middle part", "crop|frame|crop", 0, true},
        {"two parts", "crop|crop", 0, false},           {"four parts", "crop|a|b|crop", 0, false},
        {"capital", "Crop||crop", 0, false},            {"ahead 0.1", "crop||crop", -0.1, true},
        {"0.2 old", "crop||crop", 0.2, true},           {"0.21 old", "crop||crop", 0.21, false},
    };
    for (const auto& c : cases) {
        // Small times, so that the ages are exact.
        auto status = RecordLines().set(8, c.message).set(2, "10").status(10);
        EXPECT_EQ(CropActivationPolicy::nativeDragReady(status, lease, 10 + c.age), c.ready) << c.name;
    }
    auto other = RecordLines().set(6, "1").set(8, "crop||crop").status();
    EXPECT_FALSE(CropActivationPolicy::nativeDragReady(other, lease, kNow));
    EXPECT_FALSE(CropActivationPolicy::nativeDragReady(other, std::nullopt, kNow));
}

TEST(CropMotion, OnlyVerticalMotionTurns) {
    CropMotion motion;
    // The angle is the vertical travel divided by the units per step: 25 / 12.5 = 2. In the next
    // check the 300 sideways adds nothing.
    EXPECT_DOUBLE_EQ(motion.move(0, 25, 1, 12.5).angle, 2);
    EXPECT_DOUBLE_EQ(motion.move(300, -12.5, 1, 12.5).angle, -1);
    // Out-of-range input gives no change at all instead of a capped one. The sideways travel is
    // checked too, so 2001 there blocks a turn that the vertical 25 would otherwise make.
    for (auto [x, y, units] : {std::tuple{0.0, 25.0, 4.99}, {0.0, 25.0, 31.26}, {0.0, 2000.5, 12.5}, {2001.0, 25.0, 12.5}}) {
        auto change = motion.move(x, y, 1, units);
        EXPECT_EQ(change.angle, 0);
        EXPECT_EQ(change.scale + change.x + change.y, 0);
    }
    EXPECT_EQ(motion.move(0, 25, std::nan(""), 12.5).angle, 0);
}

TEST(CropPendingActivation, MadeOnlyFromAFreshEligibleRecordOfAPhoto) {
    const auto atTen = RecordLines().set(2, "10").status(10);  // small times keep the ages exact
    // An age of 0.45 is still fresh and 0.46 is not. The remaining checks use a current record, so
    // each fails for its changed lines alone.
    EXPECT_TRUE(CropPendingActivation::make(atTen, 7, 10.45, false));
    EXPECT_FALSE(CropPendingActivation::make(atTen, 7, 10.46, false));
    EXPECT_FALSE(CropPendingActivation::make(RecordLines().set(4, "blocked").set(6, "-").status(), 7, kNow, false));
    EXPECT_FALSE(CropPendingActivation::make(RecordLines().set(10, "-").status(), 7, kNow, false));
    EXPECT_FALSE(CropPendingActivation::make(RecordLines().set(11, "loading").status(), 7, kNow, false));
}

TEST(CropPendingActivation, Decisions) {
    const auto record = RecordLines().status();
    auto pending = *CropPendingActivation::make(record, 7, kNow, false);
    // A second activation with small times, so that the limit of 0.45 can be tested without
    // rounding trouble.
    auto early = *CropPendingActivation::make(RecordLines().set(2, "10").status(10), 7, 10, false);
    EXPECT_EQ(early.decision(RecordLines().set(2, "10").status(10), 7, Focus::allowed, 10.45), Decision::begin);
    EXPECT_EQ(early.decision(RecordLines().set(2, "10").status(10), 7, Focus::allowed, 10.46), Decision::cancel);
    EXPECT_EQ(pending.decision(record, 7, Focus::unknown, kNow), Decision::wait);
    EXPECT_EQ(pending.decision(record, 7, Focus::blocked, kNow), Decision::cancel);
    EXPECT_EQ(pending.decision(record, std::nullopt, Focus::allowed, kNow), Decision::cancel);
    EXPECT_EQ(pending.decision(record, 8, Focus::allowed, kNow), Decision::cancel);
    EXPECT_EQ(pending.decision(std::nullopt, 7, Focus::allowed, kNow), Decision::wait);
    EXPECT_EQ(pending.decision(RecordLines().set(4, "blocked").set(6, "-").status(), 7, Focus::allowed, kNow), Decision::wait);
    EXPECT_EQ(pending.decision(RecordLines().set(6, "1").status(), 7, Focus::allowed, kNow), Decision::cancel);
    EXPECT_EQ(pending.decision(RecordLines().set(11, "loading").status(), 7, Focus::allowed, kNow), Decision::wait);
    EXPECT_EQ(pending.decision(RecordLines().set(11, "blocked").status(), 7, Focus::allowed, kNow), Decision::cancel);
    // In hold mode letting go ends the wish, so the same record that would otherwise allow a start
    // now cancels. In toggle mode, made with true below, the release is expected and must not
    // cancel.
    pending.release();
    EXPECT_EQ(pending.decision(record, 7, Focus::allowed, kNow), Decision::cancel);
    auto toggled = *CropPendingActivation::make(record, 7, kNow, true);
    toggled.release();
    EXPECT_EQ(toggled.decision(record, 7, Focus::allowed, kNow), Decision::begin);
}

TEST(CropReadinessGrace, PausesForAtMostTheGrace) {
    CropReadinessGrace grace;
    const auto running = RecordLines().set(4, "active").set(5, kSession).status();
    // The first call starts the grace period, which ends after 0.35 with the limit included.
    EXPECT_TRUE(grace.mayPause(running, kSession, "4711", kGeneration, false, 5.0));
    EXPECT_TRUE(grace.mayPause(running, kSession, "4711", kGeneration, false, 5.35));
    EXPECT_FALSE(grace.mayPause(running, kSession, "4711", kGeneration, false, 5.36));
    // An expired period must not start afresh by itself, or repeated calls could pause without
    // end. A blocked focus clears it, and so the call at 5.4 opens a new one.
    EXPECT_FALSE(grace.mayPause(running, kSession, "4711", kGeneration, false, 5.37));
    EXPECT_FALSE(grace.mayPause(running, kSession, "4711", kGeneration, true, 5.38));  // focus blocked resets
    EXPECT_TRUE(grace.mayPause(running, kSession, "4711", kGeneration, false, 5.4));
    // A session that does not match refuses the pause and also clears the start time, as the next
    // check shows.
    EXPECT_FALSE(grace.mayPause(running, "OTHER", "4711", kGeneration, false, 5.41));
    EXPECT_FALSE(grace.beganAt());
}

TEST(CropToolLease, FollowsThePhotoAndWritesItsFiles) {
    EXPECT_FALSE(CropToolLease::make(RecordLines().set(4, "blocked").set(6, "-").status(), kActivation));
    auto lease = *CropToolLease::make(RecordLines().status(), kActivation);
    lease.observe(RecordLines().set(6, "12").set(3, "00000000-0000-4000-8000-000000000000").status());
    lease.observe(RecordLines().set(6, "12").set(10, "5").status());
    lease.observe(RecordLines().set(4, "blocked").set(6, "-").status());
    EXPECT_EQ(lease.owner(), "4711");
    lease.observe(RecordLines().set(6, "12").status());
    EXPECT_EQ(lease.owner(), "12");
    // The time is written in its shortest form, and the owner is the one last observed, 12, not
    // the one the lease was made with.
    EXPECT_EQ(lease.intent("free", 1800000000.25),
              std::string("crop2\n") + kGeneration + "\nAAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\n1800000000.25\n12\nfree\n");
    EXPECT_EQ(lease.close(1800000000.5),
              std::string("crop-close1\n") + kGeneration + "\nAAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\n1800000000.5\n99\n12\n");
    CropRequest request{kGeneration, kSession, "move", 3, {2, 0, 0, 0}, "12"};
    // The four amounts have six fixed decimals while the time stays in its shortest form, so
    // 1800000000.0 loses its fraction.
    EXPECT_EQ(request.text(1800000000.0), std::string("crop1\n") + kGeneration + "\n" + kSession +
                                              "\n1800000000\nmove\n3\n2.000000\n0.000000\n0.000000\n0.000000\n12\n");
}

TEST(HoldBannerVisibility, HoldsOffAfterTheLastWish) {
    HoldBannerVisibility visibility(0.25);
    EXPECT_FALSE(visibility.shouldShow(false, false, 1.0));
    // This wish at 1.0 keeps the banner up until just before 1.25, even though the following calls
    // no longer ask for it.
    EXPECT_TRUE(visibility.shouldShow(true, false, 1.0));
    EXPECT_TRUE(visibility.shouldShow(false, false, 1.24));
    EXPECT_NEAR(visibility.remaining(1.2), 0.05, 1e-12);
    EXPECT_FALSE(visibility.shouldShow(false, false, 1.25));
    EXPECT_TRUE(visibility.shouldShow(true, false, 2.0));
    // The second flag hides the banner at once and also drops the hold-off; otherwise the call at
    // 2.01 would still show it.
    EXPECT_FALSE(visibility.shouldShow(true, true, 2.0));
    EXPECT_FALSE(visibility.shouldShow(false, false, 2.01));
}

}  // namespace
}  // namespace kestrune
