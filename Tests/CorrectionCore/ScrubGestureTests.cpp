/*
 * Follows a gesture from begin() to finish(), with fixture records playing the module's side. A
 * fresh ready record begins it and gives it a session of its own; a record that carries this
 * session back turns arming into active, and from then on motion adds to a total. Each call of
 * packet() writes the next numbered message for the state the gesture is in, while observe() tells
 * whether the module still follows. Motion, pausing and ending depend on that order, so most tests
 * begin and confirm a gesture first.
 */
#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/ScrubGesture.hpp"
#include "Platform/Unicode.hpp"
#include "StatusRecordFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using testing::kGeneration;
using testing::kNow;
using testing::RecordLines;

// No packet gives an empty list, so a test may index the result only where a packet is certain.
// The line feed that ends a packet leaves an empty last piece: eight fields come out as nine.
std::vector<std::string> packetLines(const std::optional<std::string>& packet) {
    std::vector<std::string> lines;
    if (!packet) return lines;
    for (auto piece : Unicode::splitAtLineFeeds(*packet)) lines.emplace_back(piece);
    return lines;
}

// The module's answer: the gesture's session, active or paused, having taken in `acknowledged`.
ScrubStatus running(const ScrubGesture& gesture, const char* phase = "active", int acknowledged = 0,
                    double at = kNow) {
    // The record is stamped and parsed at the same moment, so that its age cannot be why a gesture
    // refuses it.
    return RecordLines().set(4, phase).set(5, gesture.session()).set(9, std::to_string(acknowledged)).at(at).status(at);
}

TEST(ScrubGesture, PacketsRunBeginMoveEndWithTheWholeTotal) {
    ScrubGesture gesture;
    EXPECT_FALSE(gesture.packet(kNow, false, false));
    ASSERT_TRUE(gesture.begin(RecordLines().status(), kNow));
    EXPECT_EQ(gesture.phase(), ScrubGesture::Phase::arming);
    // 36 is the length of a UUID written with its hyphens.
    EXPECT_EQ(gesture.session().size(), 36u);
    auto first = packetLines(gesture.packet(kNow, false, false));
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first, (std::vector<std::string>{"v1", kGeneration, gesture.session(), "1800000000.000000", "begin", "1",
                                                "0.00000000", "4711", ""}));
    // Motion while arming is dropped.
    gesture.move(50, 200);
    EXPECT_EQ(gesture.totalEV(), 0);
    ASSERT_TRUE(gesture.observe(running(gesture), kNow));
    EXPECT_EQ(gesture.phase(), ScrubGesture::Phase::active);
    gesture.move(50, 200);
    gesture.move(40, 200);
    // 50/200 + 40/200 = 0.25 + 0.20. The next packet carries this whole sum and not just the last
    // step, so a lost packet costs no motion.
    EXPECT_DOUBLE_EQ(gesture.totalEV(), 0.45);
    auto move = packetLines(gesture.packet(kNow + 0.5, false, false));
    EXPECT_EQ(move[3], "1800000000.500000");
    EXPECT_EQ(move[4], "move");
    EXPECT_EQ(move[5], "2");
    EXPECT_EQ(move[6], "0.45000000");
    // The first flag asks for an ending packet; the second turns "end" into "stop". Both take a
    // number of their own, which makes four with begin and move.
    EXPECT_EQ(packetLines(gesture.packet(kNow, true, false))[4], "end");
    EXPECT_EQ(packetLines(gesture.packet(kNow, true, true))[4], "stop");
    EXPECT_EQ(gesture.sequence(), 4);
    gesture.finish();
    EXPECT_EQ(gesture.phase(), ScrubGesture::Phase::idle);
    EXPECT_EQ(gesture.session(), "");
    EXPECT_FALSE(gesture.packet(kNow, true, false));
}

TEST(ScrubGesture, BeginNeedsAFreshReadyRecordWithoutSession) {
    struct Case {
        const char* name;
        RecordLines record;
        double stamped;
        bool begins;
    };
    const Case cases[] = {
        {"ready", RecordLines(), kNow, true},
        {"stale", RecordLines(), kNow - 0.46, false},
        {"with a session", RecordLines().set(4, "active").set(5, testing::kSession), kNow, false},
        {"blocked", RecordLines().set(4, "blocked"), kNow, false},
    };
    for (const auto& c : cases) {
        ScrubGesture gesture;
        // Parsing at the record's own time lets the stale record through, so that the refusal
        // comes from begin(). With kNow the parser itself would have rejected it.
        auto status = RecordLines(c.record).at(c.stamped).status(c.stamped);
        EXPECT_EQ(gesture.begin(status, kNow), c.begins) << c.name;
    }
    ScrubGesture twice;
    ASSERT_TRUE(twice.begin(RecordLines().status(), kNow));
    EXPECT_FALSE(twice.begin(RecordLines().status(), kNow));
}

TEST(ScrubGesture, MoveTakesOnlyUsableUnits) {
    struct Case {
        double delta, units, total;
    };
    // Units count from 50 to 1000, both included: 50/50 gives 1 and 50/1000 gives 0.05, while
    // 49.9, 1000.1 and values that are not finite leave the total at 0.
    const Case cases[] = {{50, 200, 0.25}, {50, 49.9, 0}, {50, 1000.1, 0}, {50, 50, 1}, {50, 1000, 0.05},
                          {std::nan(""), 200, 0}, {50, std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) {
        ScrubGesture gesture;
        ASSERT_TRUE(gesture.begin(RecordLines().status(), kNow));
        // The gesture has to be confirmed first, since motion while arming would leave every total
        // at 0.
        ASSERT_TRUE(gesture.observe(running(gesture), kNow));
        gesture.move(c.delta, c.units);
        EXPECT_DOUBLE_EQ(gesture.totalEV(), c.total) << c.delta << " / " << c.units;
    }
}

TEST(ScrubGesture, ObserveLosesTheModule) {
    ScrubGesture idle;
    // An idle gesture has nothing to lose, so a missing record is no loss.
    EXPECT_TRUE(idle.observe(std::nullopt, kNow));

    ScrubGesture gesture;
    ASSERT_TRUE(gesture.begin(RecordLines().status(), kNow));
    // While arming, a ready record without the session is accepted for a short time after begin():
    // 0.44 s passes, 0.46 s does not. The records are fresh in both cases, so it is the waiting
    // that is limited.
    EXPECT_TRUE(gesture.observe(RecordLines().at(kNow + 0.44).status(kNow + 0.44), kNow + 0.44));
    EXPECT_FALSE(gesture.observe(RecordLines().at(kNow + 0.46).status(kNow + 0.46), kNow + 0.46));
    EXPECT_FALSE(gesture.observe(std::nullopt, kNow));
    EXPECT_FALSE(gesture.observe(RecordLines().set(6, "4712").status(), kNow));
    // Stamped 0.44 s before kNow and looked at 0.1 s after it, the record is 0.54 s old and too
    // stale.
    EXPECT_FALSE(gesture.observe(RecordLines().at(kNow - 0.44).status(), kNow + 0.1));
    // The refusals above did not end the gesture by themselves: it can still be confirmed.
    // Dropping it is left to the caller.
    ASSERT_TRUE(gesture.observe(running(gesture), kNow));
    // Confirmed: a ready module, another session, "blocked" or "error" lose it.
    EXPECT_FALSE(gesture.observe(RecordLines().status(), kNow));
    EXPECT_FALSE(gesture.observe(RecordLines().set(4, "active").set(5, testing::kSession).status(), kNow));
    EXPECT_FALSE(gesture.observe(RecordLines().set(4, "error").status(), kNow));
}

TEST(ScrubGesture, APauseResumesOnlyOnceTheModuleTookItIn) {
    ScrubGesture gesture;
    ASSERT_TRUE(gesture.begin(RecordLines().status(), kNow));
    ASSERT_TRUE(gesture.observe(running(gesture), kNow));
    gesture.move(100, 200);
    gesture.pauseMotion();
    // No pause packet has been made yet, so there is nothing the module could have acknowledged.
    EXPECT_FALSE(gesture.resumeMotion());
    gesture.move(100, 200);
    EXPECT_DOUBLE_EQ(gesture.totalEV(), 0.5);
    auto pause = packetLines(gesture.packet(kNow, false, false));
    EXPECT_EQ(pause[4], "pause");
    // This is number 1 because the test never asked for a begin packet.
    EXPECT_EQ(pause[5], "1");
    EXPECT_EQ(packetLines(gesture.packet(kNow, false, false))[4], "pause");
    // Still "active", or "paused" before packet 1 was taken in: no acknowledgement.
    ASSERT_TRUE(gesture.observe(running(gesture, "active", 5), kNow));
    ASSERT_TRUE(gesture.observe(running(gesture, "paused", 0), kNow));
    EXPECT_FALSE(gesture.resumeMotion());
    // Acknowledging packet 1 is enough although the pause was repeated as packet 2: the first
    // packet that carried the pause counts.
    ASSERT_TRUE(gesture.observe(running(gesture, "paused", 1), kNow));
    // An ending packet while paused says "stop".
    ScrubGesture copy = gesture;
    EXPECT_EQ(packetLines(copy.packet(kNow, true, false))[4], "stop");
    EXPECT_TRUE(gesture.resumeMotion());
    EXPECT_FALSE(gesture.motionPaused());
    EXPECT_EQ(packetLines(gesture.packet(kNow, false, false))[4], "move");
    // A new pause forgets the old acknowledgement.
    gesture.pauseMotion();
    EXPECT_FALSE(gesture.resumeMotion());
}

TEST(ScrubGesture, TintPacketReplacesTheTotalOnly) {
    ScrubGesture gesture;
    ASSERT_TRUE(gesture.begin(RecordLines().status(), kNow));
    auto packet = *gesture.packet(kNow, false, false);
    // Works on the finished text, so the tint message keeps the session, number and time of the
    // packet it was made from. Putting the old total back below must give the same lines again.
    auto tint = packetLines(ScrubGesture::tintPacket(packet, -0.125));
    auto lines = packetLines(packet);
    EXPECT_EQ(tint[6], "-0.12500000");
    tint[6] = lines[6];
    EXPECT_EQ(tint, lines);
}

}  // namespace
}  // namespace kestrune
