// The brush slider writer on virtual time: the newest request wins, writes start at a bounded
// pace, each write is checked first, and the value Lightroom took is kept.
#include "BrushTest.hpp"

#include "Kestrune/Corrections/BrushSizeWriter.hpp"

#include <cmath>

namespace kestrune {
namespace {

using testing::BrushTest;

// Shared base for the writer tests. A test discovers a slider control on the simulated brush
// panel, wraps it in a request, submits it to a BrushSizeWriter and compares what the panel
// recorded. Time is virtual: settle() runs work that is already due, while a write held back by
// the writer's pace needs advance().
class BrushSizeWriterTest : public BrushTest {
protected:
    explicit BrushSizeWriterTest(const std::string& tool = "masking") : BrushTest(tool) {}

    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed discovery is
    // recorded here and the test goes on with a default control.
    BrushSizeControl control(bool feather = false) {
        BrushSizeControl::Trace trace;
        auto found = BrushSizeControl::discover(app(), areas(), labels(), feather, deadline(), trace);
        EXPECT_TRUE(found);
        return found.value_or(BrushSizeControl{});
    }
    // As built, a request passes the writer's checks: Lightroom's own process, an anchor inside
    // its window and a stamp of the current time. The stamp ages as time advances, so build the
    // request just before submitting it. Generation 0 is the one a writer accepts before any
    // reset().
    BrushSizeWriter::Request request(const BrushSizeControl& target, double value, std::int64_t generation = 0) {
        return BrushSizeWriter::Request{generation, lightroom().pid(), canvasPoint(), lightroom().mainWindowFrame(),
                                        target, value, sim().clock().uptime()};
    }
    // The raw values Lightroom was given, in order.
    std::vector<double> requested() {
        std::vector<double> values;
        for (const auto& write : panel().writes()) values.push_back(write.requested);
        return values;
    }
};

TEST_F(BrushSizeWriterTest, TheNewestRequestIsWrittenAtTheSizeWritersPace) {
    BrushSizeWriter writer(false);
    const BrushSizeControl size = control();
    writer.submit(request(size, 0.3));
    sim().settle();
    ASSERT_EQ(requested(), std::vector<double>{0.3});
    const double first = panel().writes()[0].time;

    writer.submit(request(size, 0.35));
    // Replaces the 0.35 still waiting for its turn.
    writer.submit(request(size, 0.4));
    sim().settle();
    EXPECT_EQ(requested(), std::vector<double>{0.3}) << "the size writer waits 1/60 s from the last start";
    // 0.05 s is three intervals of 1/60 s, so a queued 0.35 would have had time to appear as well;
    // its absence shows it was replaced, not delayed.
    sim().advance(0.05);
    ASSERT_EQ(requested(), (std::vector<double>{0.3, 0.4}));
    EXPECT_NEAR(panel().writes()[1].time - first, 1.0 / 60, 1e-9);
    EXPECT_EQ(writer.takeStats().writes, 2);
    EXPECT_EQ(writer.takeStats(), BrushSizeWriter::Stats{}) << "taken statistics start again from zero";
}

TEST_F(BrushSizeWriterTest, RequestsArrivingDuringAWriteStartSixteenMillisecondsLater) {
    for (bool feather : {true, false}) {
        BrushSizeWriter writer(feather);
        const BrushSizeControl target = control(feather);
        auto node = feather ? panel().sliderNode("Feather") : panel().sliderNode("Size");
        std::vector<std::pair<double, double>> writes;  // (time, raw value)
        // Each write takes 4 ms; during the first one the scrub asks for another value.
        node->setWriteLatency(AXAttribute::value, 0.004)->onSet(AXAttribute::value, [&](const AXValue& value) {
            // The handler runs once the 4 ms have passed, so the latency is subtracted to get the
            // start of the write.
            writes.emplace_back(sim().clock().uptime() - 0.004, *value.number());
            // Only the first write asks for another; without this condition each write would
            // trigger the next.
            if (writes.size() == 1) writer.submit(request(target, 0.7));
        });
        const double start = sim().clock().uptime();
        writer.submit(request(target, 0.6));
        sim().advance(0.1);
        ASSERT_EQ(writes.size(), 2u) << feather;
        EXPECT_NEAR(writes[0].first, start, 1e-9);
        // Both writers space their starts by 16 ms; the size writer's 1/60 s is longer still.
        EXPECT_NEAR(writes[1].first - writes[0].first, feather ? 0.016 : 1.0 / 60, 1e-9) << feather;
        EXPECT_EQ(writes[1].second, 0.7);
        // The panel's node outlives this pass of the loop, but the handler refers to the pass's
        // writer, target and list, so it must be removed before they are destroyed.
        node->onSet(AXAttribute::value, nullptr);
    }
}

TEST_F(BrushSizeWriterTest, GenerationsClampingAndTheChecksBeforeEachWrite) {
    BrushSizeWriter writer(true);
    // The Size slider with a feather writer: the constructor's flag sets the writer's pace, while
    // the slider written is the one in the request.
    const BrushSizeControl size = control();
    writer.reset(5);
    writer.submit(request(size, 0.5, 4));
    EXPECT_EQ(sim().queues().pendingCount(), 0u) << "another generation's request is dropped at once";
    writer.submit(request(size, 0.5, 5));
    // The request of generation 5 was accepted but has not run yet; the reset must discard it as
    // well as refuse later ones.
    writer.reset(6);
    sim().advance(0.05);
    EXPECT_TRUE(requested().empty()) << "a pending request of the older scrub is discarded";

    struct Case {
        const char* name;
        double target;
        std::function<void(BrushSizeWriter::Request&)> change;
        // Empty when the request must be dropped without a write.
        std::optional<double> written;
    };
    const double minimum = 0.001;
    // The first four rows are clamped and still written, even the one that is not a number. The
    // two ages bracket the limit at which a request is too old.
    const Case cases[] = {
        {"in range", 0.42, nullptr, 0.42},
        {"above the range", 1.3, nullptr, 1.0},
        {"below the range", -0.2, nullptr, minimum},
        {"not a number", std::nan(""), nullptr, minimum},
        {"0.34 s old", 0.5, [&](BrushSizeWriter::Request& r) { r.stamp -= 0.34; }, 0.5},
        {"0.36 s old", 0.5, [&](BrushSizeWriter::Request& r) { r.stamp -= 0.36; }, std::nullopt},
        {"another application's process", 0.5, [&](BrushSizeWriter::Request& r) { r.pid += 1; }, std::nullopt},
        {"anchor outside the window", 0.5, [&](BrushSizeWriter::Request& r) { r.anchor = Point{-5, -5}; }, std::nullopt},
    };
    for (const auto& c : cases) {
        panel().clearWrites();
        // Generation 6 matches the last reset; any other would be dropped before the check under
        // test is reached.
        auto r = request(size, c.target, 6);
        // Rows without a change hold an empty function, and calling one throws.
        if (c.change) c.change(r);
        writer.submit(r);
        sim().advance(0.05);
        EXPECT_EQ(requested(), c.written ? std::vector<double>{*c.written} : std::vector<double>{}) << c.name;
    }

    // Shift held in the hardware stops writes until it is released.
    panel().clearWrites();
    sim().eventStream().setHIDFlags(SessionEventFlags::shift);
    writer.submit(request(size, 0.3, 6));
    sim().advance(0.05);
    EXPECT_TRUE(requested().empty());
    // This replaces all the flags, so Shift is released here; Caps Lock alone does not stop a
    // write.
    sim().eventStream().setHIDFlags(SessionEventFlags::capsLock);
    writer.submit(request(size, 0.3, 6));
    sim().advance(0.05);
    EXPECT_EQ(requested(), std::vector<double>{0.3});
}

TEST_F(BrushSizeWriterTest, TheSizeWritersPendingValueLandsOnRelease) {
    BrushSizeWriter size(false), feather(true);
    const BrushSizeControl sizeControl = control(), featherControl = control(true);
    size.submit(request(sizeControl, 0.3));
    sim().settle();
    size.submit(request(sizeControl, 0.45));
    sim().settle();
    ASSERT_EQ(requested(), std::vector<double>{0.3});
    size.flushSizeOnRelease();
    EXPECT_EQ(requested(), (std::vector<double>{0.3, 0.45})) << "written before the call returns";
    // Runs past the time the paced write was due, to show that the flush left nothing to be
    // written twice.
    sim().advance(0.1);
    EXPECT_EQ(requested(), (std::vector<double>{0.3, 0.45}));

    // Nothing pending, or the feather writer: nothing happens.
    size.flushSizeOnRelease();
    feather.submit(request(featherControl, 0.2));
    // The 0.2 is pending here, yet the flush leaves it alone; the settle() below writes it as
    // usual.
    feather.flushSizeOnRelease();
    EXPECT_EQ(requested().size(), 2u);
    sim().settle();
    EXPECT_EQ(requested().size(), 3u);
}

TEST_F(BrushSizeWriterTest, TheCompletedValueIsWhatLightroomTook) {
    BrushSizeWriter writer(true);
    const BrushSizeControl size = control();
    // Lightroom keeps its brush to steps of 0.04: 0.3 becomes 0.32.
    panel().switches().maskingStep = 0.04;
    writer.submit(request(size, 0.3));
    sim().settle();
    auto completed = writer.completed(0);
    ASSERT_TRUE(completed);
    EXPECT_NEAR(completed->value, 0.32, 1e-9);
    EXPECT_EQ(completed->time, sim().clock().uptime());
    EXPECT_FALSE(writer.completed(1)) << "only for its own generation";

    // Within 0.25 s there is no read-back: the value written stands.
    sim().advance(0.1);
    // 0.5 is 12.5 steps of 0.04, so Lightroom cannot hold it; a completed value of exactly 0.5
    // shows that nothing was read back.
    writer.submit(request(size, 0.5));
    sim().settle();
    EXPECT_EQ(writer.completed(0)->value, 0.5);
    sim().advance(0.2);
    // Now 0.3 s after the first read-back but only 0.2 s after the last write: the 0.25 s count
    // from the read-back. 0.61 is 15.25 steps, which Lightroom rounds to 15, or 0.6.
    writer.submit(request(size, 0.61));
    sim().settle();
    EXPECT_NEAR(writer.completed(0)->value, 0.6, 1e-9);
    auto stats = writer.takeStats();
    EXPECT_EQ(stats.writes, 3);
    EXPECT_EQ(stats.failures, 0);
    // The largest difference between a value written and the one read back: 0.02 for 0.3 and 0.32,
    // against 0.01 for 0.61 and 0.6.
    EXPECT_NEAR(stats.maxReadbackGap, 0.02, 1e-9);

    // A failed write counts, and leaves the completed value as it was.
    panel().sliderNode("Size")->setWriteError(AXAttribute::value, kAXErrorCannotComplete);
    writer.submit(request(size, 0.7));
    sim().settle();
    EXPECT_NEAR(writer.completed(0)->value, 0.6, 1e-9);
    EXPECT_EQ(writer.takeStats().failures, 1);
    // So does a write slower than its 0.05 s time-out.
    panel().sliderNode("Size")->setWriteError(AXAttribute::value, kAXErrorSuccess)->setWriteLatency(AXAttribute::value, 0.06);
    writer.submit(request(size, 0.7));
    sim().settle();
    stats = writer.takeStats();
    // The previous failure was cleared when its statistics were taken, so this counts the slow
    // write alone. Its time is 50 ms, not 60, because the wait ends at the time-out.
    EXPECT_EQ(stats.failures, 1);
    EXPECT_NEAR(stats.maxWriteMs, 50, 1e-3);
    writer.reset(1);
    // Generation 1 is current now, but nothing has been written for it.
    EXPECT_FALSE(writer.completed(1));
}

// The tool is passed through the constructor because BrushTest starts Lightroom and writes the
// plug-in's record there.
class SpotRemovalWriterTest : public BrushSizeWriterTest {
protected:
    SpotRemovalWriterTest() : BrushSizeWriterTest("dust") {}
};

TEST_F(SpotRemovalWriterTest, SpotRemovalWritesNeedTheToolAndAShownFeather) {
    auto size = BrushSizeControl::discoverRetouch(app(), areas(), labels(), RetouchBrushParameter::size, deadline());
    auto feather = BrushSizeControl::discoverRetouch(app(), areas(), labels(), RetouchBrushParameter::feather, deadline());
    ASSERT_TRUE(size && feather);
    BrushSizeWriter writer(true);
    writer.submit(request(*size, 0.5));
    sim().settle();
    // No time has to pass after the Size write: unlike the size writer, an idle feather writer
    // starts at once.
    writer.submit(request(*feather, 0.25));
    sim().settle();
    EXPECT_EQ(requested(), (std::vector<double>{250, 25}));  // raw values: normalised × the slider's maximum
    EXPECT_EQ(panel().value("dust", "Size"), 250);

    // Feather hidden: Feather requests are dropped, Size still written.
    panel().switches().featherHidden = true;
    panel().rebuild();
    // Size is discovered again on the rebuilt panel, while feather remains the control found when
    // its slider was still shown.
    size = BrushSizeControl::discoverRetouch(app(), areas(), labels(), RetouchBrushParameter::size, deadline());
    panel().clearWrites();
    writer.submit(request(*feather, 0.3));
    sim().settle();
    writer.submit(request(*size, 0.4));
    sim().settle();
    EXPECT_EQ(requested(), std::vector<double>{200});

    // Another tool in Lightroom: every Spot Removal request is dropped.
    panel().clearWrites();
    writeContext("masking");
    // Lets the 0.1 s cache of the plug-in's record expire; until then the writer could still see
    // Spot Removal as the tool.
    sim().advance(0.11);
    writer.submit(request(*size, 0.6));
    sim().settle();
    EXPECT_TRUE(requested().empty());
}

}  // namespace
}  // namespace kestrune
