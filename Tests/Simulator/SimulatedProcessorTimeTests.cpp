#include "Simulator/SimulatedCorrectionModules.hpp"
#include "Simulator/SimulatedProcessorTime.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Work that takes the processor a measurable while, whatever the clock says.
std::uint64_t busyWork() {
    volatile std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < 3'000'000; ++i) sum = sum + i * i;
    return sum;
}

class SimulatedProcessorTimeTest : public testing::PlatformTest {};

TEST_F(SimulatedProcessorTimeTest, OnlyTheSimulatedLightroomsOwnWorkIsCounted) {
    const double before = SimulatedProcessorTime::seconds();
    busyWork();
    EXPECT_EQ(SimulatedProcessorTime::seconds(), before) << "work outside a scope is the application's";
    {
        SimulatedProcessorTime::Scope scope;
        busyWork();
    }
    const double afterScope = SimulatedProcessorTime::seconds();
    EXPECT_GT(afterScope, before);

    // The correction modules' rounds on the run loop count as the simulated Lightroom's.
    sim().lightroom().install();
    sim().lightroom().setModule("develop");
    sim().lightroom().start(true);
    auto modules = SimulatedCorrectionModules::forLightroom(sim().lightroom(), sim().home().pluginExchange(), sim().clock());
    modules->start(sim().runLoop(), 0.3);
    sim().advance(3);
    EXPECT_GT(SimulatedProcessorTime::seconds(), afterScope);
}

}  // namespace
}  // namespace kestrune
