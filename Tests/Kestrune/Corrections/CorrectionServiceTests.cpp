// What the correction service scenarios cannot see: the normal form of a sensitivity at its
// edges, and the observers and change relay that the first start installs once.
#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Support/PlatformTest.hpp"

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using testing::PlatformTest;

// The expected values lie on a grid of 20 between 80 and 500, and input that is not finite gives
// 200.
TEST(CorrectionServiceSensitivityTest, NormalFormRoundsHalvesAwayAndClamps) {
    struct Case {
        double given, normal;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // 210 / 20 = 10.5 tells the rounding apart: halves away from zero give 11 * 20 = 220, halves
    // to even would give 200. 209.99 stays just under the half and gives 200. Infinity yields 200
    // rather than the upper bound of 500, so it must be caught before the clamp.
    for (const auto& c : {Case{213, 220}, Case{70, 80}, Case{900, 500}, Case{190, 200}, Case{210, 220}, Case{209.99, 200},
                          Case{80, 80}, Case{500, 500}, Case{510, 500}, Case{-30, 80}, Case{std::nan(""), 200},
                          Case{infinity, 200}, Case{-infinity, 200}}) {
        EXPECT_EQ(CorrectionService::normalSensitivity(c.given), c.normal) << c.given;
    }
}

class CorrectionServiceTest : public PlatformTest {};

TEST_F(CorrectionServiceTest, TheFirstStartInstallsTheObserversOnceAndRelaysTheEnginesChanges) {
    auto engine = std::make_shared<EmbeddedCorrectionControl>(false, false);
    int trustQueries = 0;
    CorrectionService service(defaults(), engine, false, false, [&] {
        ++trustQueries;
        return true;
    });
    EXPECT_FALSE(engine->model()) << "nothing reaches the engine at creation";
    // The counts are taken after construction and before the first start, so the differences below
    // belong to the two starts alone.
    const auto workspace = platform().workspaceNotifications.observerCount();
    const auto process = platform().notifications.observerCount();
    service.start();
    service.start();
    EXPECT_EQ(platform().workspaceNotifications.observerCount(), workspace + 3) << "launch, termination and wake";
    EXPECT_EQ(platform().notifications.observerCount(), process + 2) << "becoming active and termination";
    EXPECT_EQ(engine->objectWillChange().subscriberCount(), 1u);

    int changes = 0;
    // Subscribed after both starts: had the second start added another relay, one send of the
    // engine would arrive here twice.
    auto subscription = service.objectWillChange().subscribe([&] { ++changes; });
    engine->objectWillChange().send();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(trustQueries, 0) << "a correction switched off never asks about trust";
}

}  // namespace
}  // namespace kestrune
