/*
 * Works through the rules for hiding mask pins during a correction and putting the earlier setting
 * back. A snapshot is a pins setting that may be absent and travels as JSON. A lease remembers the
 * setting it replaced by "never" until its return is confirmed, and an intent decides from record,
 * gesture and clock whether hiding still applies. Lease and intent carry state from call to call,
 * so the order of calls within a test matters.
 */
#include "CorrectionCore/MaskPresentationIntent.hpp"
#include "CorrectionCore/MaskPresentationLease.hpp"
#include "StatusRecordFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

using Pins = MaskPresentationSnapshot::Pins;
using testing::RecordLines;
using Context = MaskPresentationIntent::Context;

MaskPresentationSnapshot snap(std::optional<Pins> pins) { return MaskPresentationSnapshot{pins}; }

TEST(MaskPresentationSnapshot, Json) {
    EXPECT_EQ(snap(Pins::never).json(), R"({"pins":"never"})");
    EXPECT_EQ(snap(std::nullopt).json(), "{}");
    EXPECT_EQ(MaskPresentationSnapshot::fromJson("{}"), snap(std::nullopt));
    // An explicit null reads like a missing key, although an absent setting is written by leaving
    // the key out.
    EXPECT_EQ(MaskPresentationSnapshot::fromJson(R"({"pins":null})"), snap(std::nullopt));
    EXPECT_EQ(MaskPresentationSnapshot::fromJson(R"({"pins":"auto"})"), snap(Pins::autoShow));
    // Names are case-sensitive. A wrong name, type or root gives no snapshot at all, which callers
    // can tell from the valid but empty "{}".
    EXPECT_FALSE(MaskPresentationSnapshot::fromJson(R"({"pins":"Auto"})"));
    EXPECT_FALSE(MaskPresentationSnapshot::fromJson(R"({"pins":3})"));
    EXPECT_FALSE(MaskPresentationSnapshot::fromJson("[]"));
    EXPECT_FALSE(MaskPresentationSnapshot::fromJson("not json"));
}

TEST(MaskPresentationLease, PrepareRestoreConfirm) {
    MaskPresentationLease lease;
    // With "never" already set there is nothing to change, so the lease takes nothing to restore;
    // an absent setting is refused likewise.
    EXPECT_TRUE(lease.prepare(snap(Pins::never)).isEmpty());
    EXPECT_TRUE(lease.isEmpty());
    EXPECT_TRUE(lease.prepare(snap(std::nullopt)).isEmpty());
    // The answer is the setting to write now; original() keeps the one to put back later.
    EXPECT_EQ(lease.prepare(snap(Pins::selected)), snap(Pins::never));
    EXPECT_EQ(lease.original(), snap(Pins::selected));
    EXPECT_TRUE(lease.prepare(snap(Pins::always)).isEmpty());  // already holding
    // An unknown current setting restores nothing, but the lease must survive it or the original
    // would be lost.
    EXPECT_TRUE(lease.restoration(snap(std::nullopt)).isEmpty());
    EXPECT_EQ(lease.original(), snap(Pins::selected));
    EXPECT_EQ(lease.restoration(snap(Pins::never)), snap(Pins::selected));
    EXPECT_EQ(lease.restoration(snap(Pins::selected)), snap(Pins::selected));
    // Three confirmations that must not end the lease: a false flag, a setting still at "never",
    // and an absent one. It takes the original together with true.
    lease.confirmRestored(snap(Pins::selected), false);
    lease.confirmRestored(snap(Pins::never), true);
    lease.confirmRestored(snap(std::nullopt), true);
    EXPECT_FALSE(lease.isEmpty());
    lease.confirmRestored(snap(Pins::selected), true);
    EXPECT_TRUE(lease.isEmpty());

    MaskPresentationLease chosen(snap(Pins::autoShow));
    EXPECT_TRUE(chosen.restoration(snap(Pins::always)).isEmpty());  // the user's own choice stands
    EXPECT_TRUE(chosen.isEmpty());
}

class MaskPresentationIntentTest : public ::testing::Test {
protected:
    ScrubStatus active() { return RecordLines().set(4, "active").set(5, testing::kSession).status(); }
    // Without a gesture both its owner and its generation are passed as absent.
    std::optional<Context> update(bool held, const std::optional<ScrubStatus>& status, double now, bool gesture = true) {
        return intent.update(held, status, gesture ? std::optional<std::string>("4711") : std::nullopt,
                             gesture ? std::optional<std::string>(testing::kGeneration) : std::nullopt, now);
    }
    MaskPresentationIntent intent;
    const Context hidden{"4711", testing::kGeneration, "99"};
};

TEST_F(MaskPresentationIntentTest, HidesOnlyWhileAGestureActsThenRetains) {
    EXPECT_FALSE(update(true, RecordLines().status(), 1.0));  // "ready", nothing retained
    EXPECT_FALSE(update(true, RecordLines().set(6, "1").set(4, "active").set(5, testing::kSession).status(), 1.0));
    EXPECT_FALSE(update(true, active(), 1.0, false));
    EXPECT_EQ(update(true, active(), 1.0), hidden);
    // Paused and ready records of the same photo keep it.
    EXPECT_EQ(update(true, RecordLines().status(), 1.2, false), hidden);
    // The ready record moved the confirmation from 1.0 to 1.2, so the grace runs to 1.8: 1.79
    // still answers, 1.81 does not.
    EXPECT_EQ(intent.confirmedAt(), 1.2);
    // No record: 0.6 s of grace, then forgotten.
    EXPECT_EQ(update(true, std::nullopt, 1.79), hidden);
    EXPECT_FALSE(update(true, std::nullopt, 1.81));
    EXPECT_FALSE(intent.retained());
}

TEST_F(MaskPresentationIntentTest, EndsAtOnce) {
    struct Case {
        const char* name;
        std::optional<ScrubStatus> status;
        bool held;
        double now;
    };
    // The finite times lie 0.1 s after the confirmation, well inside the 0.6 s grace, so it is the
    // listed reason that ends the hiding, not the clock.
    const Case cases[] = {
        {"not held", RecordLines().status(), false, 1.1},
        {"now not finite", RecordLines().status(), true, std::nan("")},
        {"error", RecordLines().set(4, "error").status(), true, 1.1},
        {"blocked input", RecordLines().set(11, "blocked").status(), true, 1.1},
        {"new generation", RecordLines().set(3, "00000000-0000-4000-8000-000000000000").status(), true, 1.1},
        {"another catalog", RecordLines().set(10, "7").status(), true, 1.1},
        {"another photo", RecordLines().set(6, "1").status(), true, 1.1},
    };
    for (const auto& c : cases) {
        intent = MaskPresentationIntent();
        ASSERT_EQ(update(true, active(), 1.0), hidden);
        EXPECT_FALSE(intent.update(c.held, c.status, std::nullopt, std::nullopt, c.now)) << c.name;
        EXPECT_FALSE(intent.retained()) << c.name;
    }
    // A "-" owner or catalog does not contradict, but lasts only the grace.
    intent = MaskPresentationIntent();
    ASSERT_EQ(update(true, active(), 1.0), hidden);
    // 1.5 is 0.5 s after the confirmation at 1.0. The refusal at 1.7 also shows that this record
    // did not renew it, since 1.7 would otherwise be only 0.2 s later.
    EXPECT_EQ(update(true, RecordLines().set(4, "blocked").set(6, "-").set(7, "-").status(), 1.5, false), hidden);
    EXPECT_FALSE(update(true, RecordLines().set(4, "blocked").set(6, "-").set(7, "-").status(), 1.7, false));
    // A clock that went back forgets.
    intent = MaskPresentationIntent();
    ASSERT_EQ(update(true, active(), 1.0), hidden);
    EXPECT_FALSE(update(true, std::nullopt, 0.9));
}

}  // namespace
}  // namespace kestrune
