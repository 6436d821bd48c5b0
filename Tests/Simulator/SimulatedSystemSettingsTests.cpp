/*
 * Changes session settings on the simulator's side and reads them back through the platform's
 * interface, counting the announcements on the way. A single change handler hears of locale, time
 * zone and motion changes, while display changes also go out as notifications to any number of
 * observers. Setting a value to what it already is must stay silent in both channels.
 */
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using testing::PlatformTest;

// Uses the shared fixture directly, since it needs no helpers of its own.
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
    // The first locale change, reduced motion and the time zone make three; the repeated locale
    // and the dark appearance that was already off add none.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(settings.localeIdentifier(), "sv_SE");
    EXPECT_TRUE(settings.reduceMotion());
    EXPECT_EQ(settings.timeZoneIdentifier(), "Europe/Berlin");
}

TEST_F(PlatformTest, DisplayChangesAreAnnouncedToEveryObserverOnTheWorkspaceCentre) {
    auto& settings = platform().systemSettings;
    EXPECT_EQ(settings.accentColor(), (Color{0.0, 0.478, 1.0, 1.0}));
    EXPECT_EQ(settings.systemFontFamily(), "");

    int first = 0;
    int second = 0;
    auto& centre = platform().workspaceNotifications;
    // The handles stay in named variables so that both subscriptions last through the changes
    // below.
    auto a = centre.addObserver(kAccessibilityDisplayOptionsDidChange, nullptr, DeliveryQueue::main,
                                [&](const Notification&) { ++first; });
    auto b = centre.addObserver(kAccessibilityDisplayOptionsDidChange, nullptr, DeliveryQueue::main,
                                [&](const Notification&) { ++second; });
    auto& simulated = sim().systemSettings();
    simulated.setReduceMotion(true);
    simulated.setReduceMotion(true);
    simulated.setAccentColor(Color{1, 0.5, 0, 1});
    simulated.setSystemFontFamily("DejaVu Sans");
    simulated.setLocaleIdentifier("de_DE");  // not a display change
    // Reduced motion, accent colour and font family count once each; the repeat and the locale do
    // not. The clock is never advanced, so the main queue's handlers must have run by now.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(settings.accentColor(), (Color{1, 0.5, 0, 1}));
    EXPECT_EQ(settings.systemFontFamily(), "DejaVu Sans");
}

}  // namespace
}  // namespace kestrune
