/*
 * Exercises two value types that need no platform: one turns pointer deltas into temperature or
 * tint steps, the other reads a text message and places its values on a scale from 0 to 1. The
 * motion tests depend on call order, because an object keeps its pending movement and chosen axis
 * between calls. The readout tests run from message to parsed ranges to positions.
 */
#include "CorrectionCore/WhiteBalanceMotion.hpp"
#include "CorrectionCore/WhiteBalanceReadout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

using Selection = WhiteBalanceMotion::Selection;
using Step = std::pair<double, double>;

TEST(WhiteBalanceMotion, ChoosesTheAxisAfterTheDeadZone) {
    WhiteBalanceMotion motion;
    EXPECT_EQ(motion.move(3, 0, false), (Step{0, 0}));
    // The pending 3 and the new 2 make 5; the dead zone takes 4 of them and the remaining 1 comes
    // out as temperature.
    EXPECT_EQ(motion.move(2, 0, false), (Step{1, 0}));
    EXPECT_EQ(motion.selection(), Selection::temperature);
    // Once temperature is chosen the vertical 30 is ignored and the 7 passes without a second dead
    // zone.
    EXPECT_EQ(motion.move(7, 30, false), (Step{7, 0}));

    WhiteBalanceMotion vertical;  // without the cross mode vertical motion never chooses tint
    EXPECT_EQ(vertical.move(0, 50, false), (Step{0, 0}));
    EXPECT_EQ(vertical.selection(), Selection::undecided);

    WhiteBalanceMotion cross;
    EXPECT_EQ(cross.move(4, 4, true), (Step{0, 0}));  // 4 < 1.25 × 4
    EXPECT_EQ(cross.selection(), Selection::undecided);
    // Drops the pending (4, 4), so the next delta is judged by itself.
    cross.discardPendingMovement();
    // 6 is at least 1.25 × 4 = 5, so tint wins; 6 less the dead zone of 4 leaves 2, and upward
    // motion, negative here, raises tint.
    EXPECT_EQ(cross.move(4, -6, true), (Step{0, 2}));
    EXPECT_EQ(cross.selection(), Selection::tint);
    EXPECT_EQ(cross.move(3, -5, true), (Step{0, 5}));
    // Turning the cross mode off after tint was chosen moves nothing.
    EXPECT_EQ(cross.move(3, -5, false), (Step{0, 0}));

    WhiteBalanceMotion left;
    EXPECT_EQ(left.move(-6, 0, true), (Step{-2, 0}));
    EXPECT_EQ(left.selection(), Selection::temperature);
}

TEST(WhiteBalanceMotion, UnusableDeltasDoNotAccumulate) {
    WhiteBalanceMotion motion;
    EXPECT_EQ(motion.move(2001, 0, false), (Step{0, 0}));
    EXPECT_EQ(motion.move(std::nan(""), 0, false), (Step{0, 0}));
    // Still undecided at 3; a remembered 2001 would have carried this move past the dead zone.
    EXPECT_EQ(motion.move(3, 0, false), (Step{0, 0}));
    EXPECT_EQ(motion.selection(), Selection::undecided);
    motion.move(5, 0, false);
    // With true the chosen axis outlives the key release, with false the choice starts over.
    motion.activationKeyReleased(true);
    EXPECT_EQ(motion.selection(), Selection::temperature);
    motion.activationKeyReleased(false);
    EXPECT_EQ(motion.selection(), Selection::undecided);
    EXPECT_EQ(WhiteBalanceMotion::fromRawValue("tint"), Selection::tint);
    EXPECT_FALSE(WhiteBalanceMotion::fromRawValue("Tint"));
}

TEST(WhiteBalanceReadout, Parses) {
    struct Case {
        const char* message;
        bool readout;
        bool ranges;
    };
    // Three fields give a readout and seven add the ranges; five are refused. An empty field is
    // skipped, and a reversed range or a non-finite number rejects the whole message.
    const Case cases[] = {
        {"wb|5500|10", true, false},
        {"wb|5500|10|2000|50000|-150|150", true, true},
        {"wb||5500|10", true, false},
        {"wb|5500", false, false},
        {"wb|5500|10|2000", false, false},
        {"WB|5500|10", false, false},
        {"wb|5500|10|50000|2000|-150|150", false, false},
        {"wb|inf|10", false, false},
        {"wb|5500|10|2000|50000|-150|x", false, false},
    };
    for (const auto& c : cases) {
        auto readout = WhiteBalanceReadout::parse(c.message);
        EXPECT_EQ(readout.has_value(), c.readout) << c.message;
        if (readout) {
            EXPECT_EQ(readout->temperatureRange.has_value(), c.ranges) << c.message;
        }
    }
}

TEST(WhiteBalanceReadout, Positions) {
    auto readout = *WhiteBalanceReadout::parse("wb|5500|10|2000|50000|-150|150");
    EXPECT_NEAR(*readout.temperaturePosition(), (std::log(5500) - std::log(2000)) / (std::log(50000) - std::log(2000)), 1e-12);
    // Tint is linear: (10 + 150) / 300. Temperature above is logarithmic, about 0.314 here.
    EXPECT_NEAR(*readout.tintPosition(), 160.0 / 300.0, 1e-12);
    // Values outside their ranges are pinned to the nearer end.
    readout.temperature = 60000;
    readout.tint = -200;
    EXPECT_EQ(readout.temperaturePosition(), 1.0);
    EXPECT_EQ(readout.tintPosition(), 0.0);
    // A lower bound of -100 has no logarithm, so the scale is linear: (0 + 100) / 200.
    auto relative = *WhiteBalanceReadout::parse("wb|0|0|-100|100|-150|150");
    EXPECT_DOUBLE_EQ(*relative.temperaturePosition(), 0.5);
    EXPECT_FALSE(WhiteBalanceReadout::parse("wb|5500|10")->temperaturePosition());
}

// Ranges whose span overflows, or whose bounds are too close for their logarithms to differ, still
// place the value on the scale.
TEST(WhiteBalanceReadout, PositionsAtTheEndsOfTheNumberRange) {
    struct Case {
        const char* message;
        double temperature;
        double tint;
    };
    // In the second row the temperature span is 3e308, beyond the largest double, yet 0.5e308 of
    // it is still one sixth.
    const Case cases[] = {
        {"wb|0|1e308|-1e308|1e308|-1e308|1e308", 0.5, 1.0},
        {"wb|-1e308|0|-1.5e308|1.5e308|-1e308|1e308", 1.0 / 6, 0.5},
        {"wb|1e308|0|9.999999999999999e307|1e308|-1|1", 1.0, 0.5},
        {"wb|9.999999999999999e307|0|9.999999999999999e307|1e308|-1|1", 0.0, 0.5},
    };
    for (const auto& c : cases) {
        const auto readout = *WhiteBalanceReadout::parse(c.message);
        const auto temperature = readout.temperaturePosition();
        const auto tint = readout.tintPosition();
        // Stops here on a missing position, since both are dereferenced next.
        ASSERT_TRUE(temperature && tint) << c.message;
        EXPECT_NEAR(*temperature, c.temperature, 1e-12) << c.message;
        EXPECT_NEAR(*tint, c.tint, 1e-12) << c.message;
    }
}

}  // namespace
}  // namespace kestrune
