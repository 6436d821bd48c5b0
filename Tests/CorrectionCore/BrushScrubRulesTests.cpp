// The brush scrubs' two rules of the correction core: pointer travel to slider change, and the
// retry of a canvas check near a point proved a moment ago.
#include "CorrectionCore/BrushCanvasRetry.hpp"
#include "CorrectionCore/BrushScrubSpeed.hpp"
#include "Platform/Geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TEST(BrushScrubSpeedTest, SensitivityIsValidatedAndDeltasBounded) {
    struct Case {
        double stored, used;
    };
    for (const auto& c : {Case{260, 260}, Case{10, 80}, Case{80, 80}, Case{5000, 2000}, Case{2000, 2000},
                          Case{kNaN, 260}, Case{kInfinity, 260}, Case{-kInfinity, 260}, Case{-3, 80}}) {
        EXPECT_EQ(BrushScrubSpeed::validated(c.stored), c.used) << c.stored;
    }
    // 26 points to the right at the default sensitivity: a tenth of the range.
    EXPECT_DOUBLE_EQ(BrushScrubSpeed::delta(26, 260), 0.1);
    EXPECT_DOUBLE_EQ(BrushScrubSpeed::delta(-40, 10), -0.5);  // as 80
    EXPECT_DOUBLE_EQ(BrushScrubSpeed::delta(2000, 2000), 1);
    EXPECT_DOUBLE_EQ(BrushScrubSpeed::delta(-2000, kNaN), -2000.0 / 260);
    EXPECT_EQ(BrushScrubSpeed::delta(2000.5, 260), 0);
    EXPECT_EQ(BrushScrubSpeed::delta(-2500, 260), 0);
    EXPECT_EQ(BrushScrubSpeed::delta(kNaN, 260), 0);
    EXPECT_EQ(BrushScrubSpeed::delta(kInfinity, 260), 0);
}

TEST(BrushCanvasRetryTest, NearAndRecentBothInclusive) {
    const Point verified{100, 100};
    struct Case {
        Point point;
        double age;
        bool near;
    };
    const Case cases[] = {
        {{100, 100}, 0, true},      {{108, 100}, 1.5, true},    {{100, 92}, 1.0, true},  // 8 points exactly
        {{108.5, 100}, 0.5, false}, {{100, 100}, 1.6, false},   {{100, 100}, -0.01, false},
        {{100, 100}, kNaN, false},  {{kNaN, 100}, 0.5, false},  {{100, kInfinity}, 0.5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrushCanvasRetry::isNearVerifiedPoint(c.point, verified, c.age), c.near)
            << c.point.x << "," << c.point.y << " after " << c.age;
    }
}

}  // namespace
}  // namespace kestrune
