/*
 * Checks how the settings window chooses its page and how it points at one control on it. A
 * destination is worked out from the setup flag and the autopilot's guidance and snapshot, then
 * handed to a shared pointer, which publishes the target for a limited time. Outlines attached to
 * controls follow that target and show themselves when it is their own. Apart from this, the page
 * remembered from last time is read from the defaults and used only if it is valid.
 */
#include "Kestrune/Setup/SettingsPointer.hpp"

#include "Kestrune/Settings/SettingsLastPage.hpp"
#include "Kestrune/Setup/SettingsPointerOutline.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <QPushButton>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;
using Target = SettingsDestination::Target;

class SettingsPointerTest : public testing::PlatformTest {};

TEST_F(SettingsPointerTest, TheDestinationFollowsSetupAndTheGuidance) {
    struct Case {
        bool setupCompleted;
        Level level;
        std::optional<Issue> issue;  // none: no snapshot yet
        SettingsDestination expected;
    };
    // The rules apply in this order. Unfinished setup goes to the setup page whatever else holds.
    // The levels ready, idle and working need nothing from the user, so they give the about page
    // without a target, even with an outdated plug-in. Only then does the issue count: plug-in and
    // bundle issues point at the plug-in control, while other issues, or no snapshot at all, point
    // at the connection banner.
    const std::vector<Case> cases = {
        {false, Level::attention, Issue::pluginMissing, {"setup", std::nullopt}},
        {true, Level::ready, Issue::pluginMissing, {"about", std::nullopt}},
        {true, Level::idle, Issue::ready, {"about", std::nullopt}},
        {true, Level::working, Issue::pluginOutdated, {"about", std::nullopt}},
        {true, Level::action, Issue::pluginOutdated, {"general", Target::plugin}},
        {true, Level::attention, Issue::bundleUnavailable, {"general", Target::plugin}},
        {true, Level::action, Issue::pluginNewer, {"general", Target::plugin}},
        {true, Level::action, Issue::pluginMissing, {"general", Target::plugin}},
        {true, Level::attention, Issue::permissionMissing, {"about", Target::connectionBanner}},
        {true, Level::action, Issue::lightroomMissing, {"about", Target::connectionBanner}},
        {true, Level::action, std::nullopt, {"about", Target::connectionBanner}},
    };
    auto& autopilot = FirstRunAutopilot::shared();
    for (const auto& c : cases) {
        autopilot.guidance = testing::guidanceOf(c.level);
        // The autopilot is shared by all cases, so a case without an issue has to clear the
        // snapshot of the case before it.
        autopilot.snapshot = c.issue ? std::optional(testing::snapshotWith(*c.issue)) : std::nullopt;
        const auto got = SettingsDestination::current(c.setupCompleted);
        EXPECT_EQ(got, c.expected) << "setup " << c.setupCompleted << " level " << static_cast<int>(c.level)
                                   << " issue " << (c.issue ? toString(*c.issue) : "none") << " gave " << got.tab;
    }
}

// A request starts the 20 s anew instead of adding to them. The second one comes at 15 s, so the
// target is still there at 34.9 s, long after the first would have ended, and gone at 35.1 s.
TEST_F(SettingsPointerTest, PointingLastsTwentySecondsFromTheLatestRequest) {
    auto& pointer = SettingsPointer::shared();
    std::vector<std::optional<Target>> published;
    auto subscription = pointer.target.subscribe([&](const auto& target) { published.push_back(target); });
    pointer.point({"general", Target::plugin});
    EXPECT_EQ(pointer.tab(), std::optional<std::string>("general"));
    sim().advance(15);
    pointer.point({"general", Target::plugin});
    sim().advance(19.9);
    EXPECT_EQ(pointer.target.get(), Target::plugin) << "renewed by the second request";
    sim().advance(0.2);
    EXPECT_EQ(pointer.target.get(), std::nullopt);
    // The tab is cleared together with the target, so an old page is not selected again later.
    EXPECT_EQ(pointer.tab(), std::nullopt);

    // A request without a target ends the pointing at once and schedules nothing.
    pointer.point({"about", Target::connectionBanner});
    // The tab is empty as well after this, although the request names one: without a target it is
    // not kept.
    pointer.point({"about", std::nullopt});
    EXPECT_EQ(pointer.target.get(), std::nullopt);
    EXPECT_EQ(pointer.tab(), std::nullopt);
    // A late expiry of a cleared pointing does nothing to a new one.
    pointer.point({"general", Target::plugin});
    pointer.clear();
    pointer.point({"about", Target::connectionBanner});
    sim().advance(19);
    EXPECT_EQ(pointer.target.get(), Target::connectionBanner);
    // The first value heard is the empty one, ahead of any target, so a subscriber starts from a
    // known state.
    EXPECT_EQ(published.front(), std::nullopt);
}

// Both outlines listen to the same pointer, and each compares the published target with the one it
// was built with.
TEST_F(SettingsPointerTest, OnlyTheControlOfThePointedTargetIsOutlinedAndStaysClickable) {
    QWidget page;
    page.resize(400, 300);
    auto* plugin = new QPushButton("Install plug-in now", &page);
    plugin->setGeometry(100, 100, 150, 30);
    auto* banner = new QPushButton("Banner", &page);
    banner->setGeometry(20, 200, 300, 40);
    auto* pluginOutline = new SettingsPointerOutline(plugin, Target::plugin);
    auto* bannerOutline = new SettingsPointerOutline(banner, Target::connectionBanner);
    // In Qt a child is not visible while its parent is hidden, so without this the visibility
    // checks below would say nothing about the pointer.
    page.show();
    // The target is also written on the control itself as a property, under its name.
    EXPECT_EQ(plugin->property("settingsPointerTarget").toString().toStdString(), "plugin");
    EXPECT_FALSE(pluginOutline->isVisible());

    SettingsPointer::shared().point({"general", Target::plugin});
    EXPECT_TRUE(pluginOutline->isVisible());
    EXPECT_FALSE(bannerOutline->isVisible()) << "one control at a time";
    // The outline reaches 4 beyond the control (with room for its shadow) and takes no clicks.
    EXPECT_TRUE(pluginOutline->geometry().contains(plugin->geometry().adjusted(-4, -4, 4, 4)));
    // The outline covers the button, so mouse events have to pass through it or the button could
    // not be pressed.
    EXPECT_TRUE(pluginOutline->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The button starts at x 100 and is 30 high from y 100, so (96, 115) lies on the outline's
    // left side at half height. The pixel at (5, 5) is plain page background.
    const QImage image = page.grab().toImage();
    EXPECT_NE(image.pixelColor(100 - 4, 115), page.grab().toImage().pixelColor(5, 5)) << "the outline is drawn";

    sim().advance(SettingsPointer::kDuration + 0.1);
    EXPECT_FALSE(pluginOutline->isVisible());
}

// Until setup is completed the stored page is ignored. After that a stored value counts only if it
// is a string naming a page that may be reopened. A missing or empty value, a number, a boolean,
// and the names setup and connection all fall back to shortcuts.
TEST_F(SettingsPointerTest, TheWindowOpensOnTheRememberedPageOnlyAfterSetup) {
    struct Case {
        bool setupCompleted;
        std::optional<PlistValue> stored;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {false, PlistValue("about"), "setup"},
        {false, std::nullopt, "setup"},
        {true, std::nullopt, "shortcuts"},
        {true, PlistValue(""), "shortcuts"},
        {true, PlistValue("setup"), "shortcuts"},
        {true, PlistValue("connection"), "shortcuts"},
        {true, PlistValue(3), "shortcuts"},
        {true, PlistValue(true), "shortcuts"},
        {true, PlistValue("about"), "about"},
        {true, PlistValue("correction"), "correction"},
    };
    for (const auto& c : cases) {
        defaults().set("setupCompleted", c.setupCompleted);
        if (c.stored) {
            defaults().set(SettingsLastPage::kKey, *c.stored);
        } else {
            // The defaults keep their values from case to case, so a case with nothing stored has
            // to remove the key.
            defaults().remove(SettingsLastPage::kKey);
        }
        EXPECT_EQ(SettingsLastPage::initial(defaults()), c.expected);
    }
}

}  // namespace
}  // namespace kestrune
