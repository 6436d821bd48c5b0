/*
 * Checks how a bundle's version text is shortened and how a running Lightroom is told apart from
 * other applications, using the simulated installation and session that the fixture supplies.
 */
#include "ObservationTest.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"

namespace kestrune {
namespace {

class LightroomClassicTest : public testing::ObservationTest {};

TEST_F(LightroomClassicTest, VersionIsCutAtTheFirstSpaceAndRunningMeansListed) {
    lightroom().install("13.3.1 [202405091234]");
    EXPECT_EQ(LightroomClassic::version(lightroom().bundlePath()), "13.3.1");
    lightroom().install("14.1");
    EXPECT_EQ(LightroomClassic::version(lightroom().bundlePath()), "14.1");
    // A path without a bundle gives no value, which differs from an empty version.
    EXPECT_EQ(LightroomClassic::version(sim().root() / "Nothing.app"), std::nullopt);

    EXPECT_FALSE(LightroomClassic::isRunning());
    auto app = lightroom().start();
    EXPECT_TRUE(LightroomClassic::isRunning());
    EXPECT_TRUE(LightroomClassic::isLightroom(app));
    EXPECT_FALSE(LightroomClassic::isLightroom(sim().session().currentApplication()));
    EXPECT_FALSE(LightroomClassic::isLightroom(nullptr));
}

}  // namespace
}  // namespace kestrune
