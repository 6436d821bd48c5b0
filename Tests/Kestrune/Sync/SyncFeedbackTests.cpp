/*
 * Checks two small timers of the sync: the click acknowledgement, a pulse of 0.55 s that a further
 * click extends, and the grace that lets failed snapshot reads pass for one second. The first runs
 * on the simulated clock and is watched through its announcements and debug log; the second is
 * handed its times directly.
 */
#include "Kestrune/Sync/SnapshotReadGrace.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"

#include "Support/PlatformTest.hpp"

#include <algorithm>

namespace kestrune {
namespace {

class SyncClickFeedbackTest : public testing::PlatformTest {
protected:
    int logged(const std::string& message) {
        auto records = sim().logRecords();
        return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const LogRecord& record) {
            return record.message == message && record.category == "SyncClickFeedback" &&
                   record.level == LogLevel::debug;
        }));
    }
};

TEST_F(SyncClickFeedbackTest, OneAcknowledgementLastsFiftyFiveHundredths) {
    auto& feedback = SyncClickFeedback::shared();
    int announcements = 0;
    auto subscription = feedback.objectWillChange().subscribe([&] { ++announcements; });
    feedback.acknowledge();
    EXPECT_TRUE(feedback.active());
    EXPECT_EQ(announcements, 1);
    sim().advance(0.54);
    EXPECT_TRUE(feedback.active());
    // 0.54 + 0.02 = 0.56 s, so the two checks enclose the end at 0.55 s.
    sim().advance(0.02);
    EXPECT_FALSE(feedback.active());
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(logged("dispatch acknowledgement started"), 1);
    EXPECT_EQ(logged("dispatch acknowledgement ended"), 1);
}

TEST_F(SyncClickFeedbackTest, AcknowledgementsCloseTogetherKeepItOnUntilAfterTheLast) {
    auto& feedback = SyncClickFeedback::shared();
    int announcements = 0;
    auto subscription = feedback.objectWillChange().subscribe([&] { ++announcements; });
    feedback.acknowledge();
    sim().advance(0.3);
    feedback.acknowledge();
    EXPECT_EQ(announcements, 2) << "observers hear of the second one although it was already on";
    sim().advance(0.54);  // 0.84 s after the first: the first pulse would have ended
    EXPECT_TRUE(feedback.active());
    // The second pulse ends at 0.3 + 0.55 = 0.85 s, and this reaches 0.86 s.
    sim().advance(0.02);
    EXPECT_FALSE(feedback.active());
    EXPECT_EQ(logged("dispatch acknowledgement started"), 2);
    // Two starts but one end: the first pulse's end must not fire once a second has replaced it.
    EXPECT_EQ(logged("dispatch acknowledgement ended"), 1);
}

// The time of a run's first failure is kept and later ones are measured from it, with the full
// second included: 100.999 still passes, 101.0 counts.
TEST(SnapshotReadGraceTest, FailuresCountAfterOneSecond) {
    SnapshotReadGrace grace;
    EXPECT_FALSE(grace.failed(100.0));
    EXPECT_FALSE(grace.failed(100.999));
    EXPECT_TRUE(grace.failed(101.0));
    EXPECT_TRUE(grace.failed(101.5));
    // Without this the failure at 102.0 would be measured from 100.0 and count at once.
    grace.failedAt.reset();  // a good read
    EXPECT_FALSE(grace.failed(102.0)) << "a new run of failures has its own grace";
    EXPECT_FALSE(grace.failed(102.5));
    EXPECT_TRUE(grace.failed(103.0));
}

}  // namespace
}  // namespace kestrune
