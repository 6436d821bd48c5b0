/*
 * Checks two classes that receive the time with their calls, so the tests need neither a clock nor
 * a platform. The gate takes the state the widget is about to show and a Develop sample, and
 * returns either that state or the look shown before, until an enabled sample catches up with a
 * change of mode. The feedback compares successive lists of recorded edits and returns a strength
 * from 0 to 1 when a single value has changed. Both remember earlier calls, so the order of steps
 * within a test matters.
 */
#include "Kestrune/Widget/RecordedUpdateFeedback.hpp"
#include "Kestrune/Widget/WidgetVisualPresentationGate.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Sample = NativeDevelopPresentationSample;
using SampleState = Sample::State;

constexpr const char* kRun = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// The last flag is derived from the selection: photos(1, 2) has it false and photos(3, 2) true. A
// held state expected as photos(1, 5) therefore also demands that the old flag is kept while three
// photos are selected.
WidgetVisualState photos(std::int64_t selected, std::int64_t count, bool autoSync = false, bool all = false) {
    return WidgetVisualState{selected, count, autoSync, all, selected >= 2};
}

Sample gateSample(SampleState state, double at, const std::string& owner = "photo-1") { return Sample{state, owner, kRun, at}; }

// The gate in Lightroom's quiet condition: photo-1 of one run, a sample per step.
class GateTest : public ::testing::Test {
protected:
    // The gate adopts the run at its first state (a reset).
    GateTest() { gate.project(photos(1, 2), "photo-1", kRun, std::nullopt, false, 9); }
    WidgetVisualState project(const WidgetVisualState& state, std::optional<Sample> given, double now,
                              const std::string& owner = "photo-1", bool bypass = false) {
        return gate.project(state, owner, kRun, given, bypass, now);
    }
    WidgetVisualPresentationGate gate;
};

TEST_F(GateTest, BeforeAUsableSampleEveryStatePassesAndUnsupportedOrUnknownNeverHold) {
    // Going from one photo to two is a change of mode, yet it passes, because no enabled sample
    // has made the gate supported so far.
    EXPECT_EQ(project(photos(2, 2), std::nullopt, 10), photos(2, 2));
    EXPECT_EQ(project(photos(3, 2), gateSample(SampleState::unsupported, 10), 10.1), photos(3, 2));
    EXPECT_EQ(project(photos(1, 2), gateSample(SampleState::unknown, 10.1), 10.2), photos(1, 2));
    EXPECT_FALSE(gate.supported);
    EXPECT_FALSE(gate.holding);
}

TEST_F(GateTest, AModeChangeShowsOnlyOnceAnEnabledSampleObservedAfterItArrives) {
    ASSERT_EQ(project(photos(1, 2), gateSample(SampleState::enabled, 10), 10.1), photos(1, 2));
    ASSERT_TRUE(gate.supported);
    // One photo → three: the sample was taken before the change, so the old look stays, with the
    // new count of the same photo.
    WidgetVisualState held = project(photos(3, 5), gateSample(SampleState::enabled, 10.15), 10.2);
    EXPECT_EQ(held, photos(1, 5));
    EXPECT_TRUE(gate.holding);
    // This is the time of the mode change, not of the sample. The later count change from 5 to 6
    // at 10.3 does not move it, so the sample of 10.2 is still new enough to release the hold.
    ASSERT_EQ(gate.pendingAt, 10.2);
    // A disabled sample after the change keeps holding.
    EXPECT_EQ(project(photos(3, 6), gateSample(SampleState::disabled, 10.25), 10.3), photos(1, 6));
    // The first enabled sample observed at or after the change releases it.
    EXPECT_EQ(project(photos(3, 6), gateSample(SampleState::enabled, 10.2), 10.35), photos(3, 6));
    EXPECT_FALSE(gate.holding);
    EXPECT_FALSE(gate.pendingMode);
}

TEST_F(GateTest, WhileHoldingAnotherPhotoShowsNoCountAndStaleSamplesHold) {
    ASSERT_EQ(project(photos(1, 2), gateSample(SampleState::enabled, 10), 10.1), photos(1, 2));
    // No fresh sample (older than 0.4 s) once supported: the shown look is held.
    EXPECT_EQ(project(photos(1, 4), gateSample(SampleState::enabled, 10), 10.5), photos(1, 4));
    EXPECT_TRUE(gate.holding);
    // A sample of another photo is not fresh for this one; the other owner gets no count.
    EXPECT_EQ(project(photos(2, 7), gateSample(SampleState::enabled, 10.5), 10.6, "photo-2"), photos(1, 0));
    // Holding with nothing shown yet gives the all-zero state.
    WidgetVisualPresentationGate empty;
    // The fields are set directly to get a supported gate that has shown nothing. Without the
    // matching generation the call would count as another run, and a reset lets the state through.
    empty.generation = kRun;
    empty.supported = true;
    EXPECT_EQ(empty.project(photos(3, 2), "photo-1", kRun, std::nullopt, false, 1), WidgetVisualState{});
}

TEST_F(GateTest, AResetFollowsAtOnce) {
    ASSERT_EQ(project(photos(1, 2), gateSample(SampleState::enabled, 10), 10.1), photos(1, 2));
    // Puts the gate on hold first, so that each row below has something to release.
    ASSERT_EQ(project(photos(3, 2), std::nullopt, 10.6), photos(1, 2));
    struct Case {
        const char* why;
        std::string owner;
        std::string generation;
        bool bypass;
    };
    const Case resets[] = {
        {"bypassed", "photo-1", kRun, true},
        {"no photo", "", kRun, false},
        {"no run", "photo-1", "", false},
        {"another run", "photo-1", "7D444840-9DC0-11D1-B245-5FFDCE74FAD2", false},
    };
    for (const auto& c : resets) {
        // Each row works on a copy, because a reset changes the gate and would leave the next row
        // nothing to reset.
        WidgetVisualPresentationGate copy = gate;
        EXPECT_EQ(copy.project(photos(3, 2), c.owner, c.generation, std::nullopt, c.bypass, 10.7), photos(3, 2)) << c.why;
        EXPECT_FALSE(copy.supported) << c.why;
        EXPECT_FALSE(copy.holding) << c.why;
        EXPECT_EQ(copy.generation, c.generation) << c.why;
    }
}

TEST_F(GateTest, ModesCompareOwnerSelectionAutoSyncAndAllSettings) {
    using Mode = WidgetVisualPresentationGate::Mode;
    // With one photo selected, Auto Sync does not enter the mode: only the first flag is set,
    // although autoSync is true. The count of 2 appears in no mode, which is why counts pass
    // freely.
    EXPECT_EQ(WidgetVisualPresentationGate::mode(photos(1, 2, true), "p"), (Mode{"p", true, false, false}));
    EXPECT_EQ(WidgetVisualPresentationGate::mode(photos(3, 2, true), "p"), (Mode{"p", false, true, false}));
    EXPECT_EQ(WidgetVisualPresentationGate::mode(photos(3, 2, false, true), "p"), (Mode{"p", false, false, true}));
    // Within one mode the state follows every change at once.
    ASSERT_EQ(project(photos(3, 2), gateSample(SampleState::enabled, 10.1), 10.1), photos(3, 2)) << "observed as it changed";
    EXPECT_EQ(project(photos(4, 9), gateSample(SampleState::enabled, 10.1), 10.2), photos(4, 9));
    // The sample is only 0.2 s old and so still fresh, but it was taken at 10.1, before the change
    // at 10.3, and that is what holds the old look.
    EXPECT_EQ(project(photos(4, 9, true), gateSample(SampleState::enabled, 10.1), 10.3), photos(4, 9)) << "Auto Sync is a mode: held";
}

// --- The recorded update emphasis ---

using Context = RecordedUpdateFeedback::Context;

std::vector<RecordedEditEntry> values(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    std::vector<RecordedEditEntry> entries;
    for (const auto& [id, value] : pairs) entries.push_back({id, id, value});
    return entries;
}

TEST(RecordedUpdateFeedbackTest, OneMovedSliderIsEmphasisedFullyThenFadesOutBy0_27s) {
    const Context context{"photo-1", kRun, {false, true}, 3};
    RecordedUpdateFeedback feedback;
    feedback.observe(values({{"Exposure2012", "0.5"}}), context, 10);
    EXPECT_EQ(feedback.emphasis(context, 10), 0) << "the first list has nothing to compare with";
    feedback.observe(values({{"Exposure2012", "0.6"}}), context, 11);
    // The change came at 11. Full strength lasts 0.18 s, then falls evenly to 0 over the next 0.09
    // s: 11.225 is halfway through that fade and gives 0.5. A time before the change, such as
    // 10.9, gives 0.
    const std::pair<double, double> strengths[] = {{11, 1}, {11.18, 1}, {11.225, 0.5}, {11.27, 0}, {12, 0}, {10.9, 0}};
    for (const auto& [now, strength] : strengths) EXPECT_NEAR(feedback.emphasis(context, now), strength, 1e-9) << now;
}

TEST(RecordedUpdateFeedbackTest, OnlyASingleSettingChangeCounts) {
    const Context context{"photo-1", kRun, {}, 3};
    struct Case {
        const char* why;
        std::vector<RecordedEditEntry> next;
        bool emphasised;
    };
    // The starting list is A 1, B 2, C 3. In the third row only B has a new value, but C is
    // missing as well, so it does not count: the settings must be the same and exactly one value
    // must differ.
    const Case cases[] = {
        {"one value", values({{"A", "1"}, {"B", "3"}, {"C", "3"}}), true},
        {"two values at once", values({{"A", "2"}, {"B", "3"}, {"C", "3"}}), false},
        {"a setting gone and one changed", values({{"A", "1"}, {"B", "3"}}), false},
        {"a new setting", values({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}}), false},
        {"a setting gone", values({{"A", "1"}, {"B", "2"}}), false},
        {"nothing changed", values({{"A", "1"}, {"B", "2"}, {"C", "3"}}), false},
        {"everything gone", values({}), false},
    };
    for (const auto& c : cases) {
        RecordedUpdateFeedback feedback;
        feedback.observe(values({{"A", "1"}, {"B", "2"}, {"C", "3"}}), context, 10);
        feedback.observe(c.next, context, 11);
        EXPECT_EQ(feedback.emphasis(context, 11) == 1, c.emphasised) << c.why;
    }
}

TEST(RecordedUpdateFeedbackTest, AnotherContextOrNoneEndsTheEmphasisAndStartsAfresh) {
    const Context context{"photo-1", kRun, {false}, 3};
    Context otherSelection = context;
    otherSelection.selected = 4;
    Context otherExclusions = context;
    otherExclusions.exclusions = {true};
    for (const std::optional<Context>& other : {std::optional<Context>(otherSelection), std::optional<Context>(otherExclusions),
                                                std::optional<Context>()}) {
        RecordedUpdateFeedback feedback;
        feedback.observe(values({{"A", "1"}}), context, 10);
        feedback.observe(values({{"A", "2"}}), context, 11);
        ASSERT_EQ(feedback.emphasis(context, 11), 1);
        // At 11.05 the emphasis would still be full in its own context. Asking with another one is
        // enough to end it and to drop the remembered values, so emphasis is not a plain read.
        EXPECT_EQ(feedback.emphasis(other, 11.05), 0);
        EXPECT_FALSE(feedback.values);
        // The first list in the new context is not compared with the old one.
        feedback.observe(values({{"A", "3"}}), other, 11.1);
        EXPECT_EQ(feedback.emphasis(other, 11.1), 0);
    }
}

TEST(RecordedUpdateFeedbackTest, UndoAndRedoAreNotEditsUntilAnEditChangesTheValuesLater) {
    const Context context{"photo-1", kRun, {}, 3};
    RecordedUpdateFeedback feedback;
    feedback.observe(values({{"A", "1"}}), context, 10);
    feedback.historyMoved(10.0);  // Cmd+Z
    feedback.observe(values({{"A", "0"}}), context, 10.1);
    EXPECT_EQ(feedback.emphasis(context, 10.1), 0) << "the undo's change";
    // One call is enough for both lists that follow. The change at 10.3 comes too soon after the
    // undo to lift the suppression, and the one at 10.5 lifts it without a second call.
    feedback.edited();
    feedback.observe(values({{"A", "5"}}), context, 10.3);
    EXPECT_TRUE(feedback.historySuppressed) << "within 0.4 s of the undo";
    feedback.observe(values({{"A", "6"}}), context, 10.5);
    EXPECT_FALSE(feedback.historySuppressed) << "an edit changed the values 0.5 s after the undo";
    EXPECT_EQ(feedback.emphasis(context, 10.5), 0) << "that change itself is not emphasised";
    feedback.observe(values({{"A", "7"}}), context, 10.6);
    EXPECT_EQ(feedback.emphasis(context, 10.6), 1) << "the next one is";
    feedback.forget();
    EXPECT_EQ(feedback.emphasis(context, 10.6), 0);
}

}  // namespace
}  // namespace kestrune
