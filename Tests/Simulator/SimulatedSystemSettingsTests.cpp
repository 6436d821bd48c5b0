#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using testing::PlatformTest;

TEST_F(PlatformTest, SessionSettingsStartAsAnEnglishUtcSessionAndReportOnlyRealChanges) {
    auto& settings = platform().systemSettings;
    EXPECT_EQ(settings.localeIdentifier(), "en_US");
    EXPECT_EQ(settings.timeZoneIdentifier(), "UTC");
    EXPECT_FALSE(settings.reduceMotion());
    EXPECT_FALSE(settings.darkAppearance());

    int changes = 0;
    settings.setChangeHandler([&] { ++changes; });
    auto& simulated = sim().systemSettings();
    simulated.setLocaleIdentifier("sv_SE");
    simulated.setLocaleIdentifier("sv_SE");
    simulated.setReduceMotion(true);
    simulated.setDarkAppearance(false);
    simulated.setTimeZoneIdentifier("Europe/Berlin");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(settings.localeIdentifier(), "sv_SE");
    EXPECT_TRUE(settings.reduceMotion());
    EXPECT_EQ(settings.timeZoneIdentifier(), "Europe/Berlin");
}

}  // namespace
}  // namespace kestrune
