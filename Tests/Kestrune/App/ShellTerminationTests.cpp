#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/LaunchedShellTest.hpp"
#include "LiveSession/LivePlatform.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

using Level = FirstRunGuidance::Level;

class ShellTerminationTest : public testing::LaunchedShellTest {};

TEST_F(ShellTerminationTest, TerminationEndsTheShellsTimersSubscriptionsAndObservers) {
    delegate->centerWidget();
    delegate->widgetPanel().panel()->setFrameOrigin(Point{300, 300});  // a position save is pending
    ASSERT_TRUE(delegate->widgetPanel().positionSaveTimer()->isValid());
    int updates = delegate->visibilityUpdates();

    delegate->applicationWillTerminate();
    EXPECT_FALSE(delegate->visibilityTimer()->isValid());
    EXPECT_FALSE(delegate->widgetPanel().positionSaveTimer());
    sim().advance(1);
    EXPECT_EQ(delegate->visibilityUpdates(), updates) << "no timer, no activation observer";
    sim().lightroom().install();
    sim().lightroom().start();
    sim().settle();
    EXPECT_EQ(delegate->visibilityUpdates(), updates);
    EXPECT_FALSE(defaults().contains("panelX") && defaults().real("panelX") == 300);

    FirstRunAutopilot::shared().guidance = testing::guidanceOf(Level::action, "After the end");
    sim().settle();
    EXPECT_TRUE(delegate->statusMenu()->attentionItem()->hidden);
    int before = delegate->statusMenu()->visibilityUpdates();
    defaults().set("showMenuBarIcon", false);
    sim().settle();
    EXPECT_EQ(delegate->statusMenu()->visibilityUpdates(), before);
}

TEST_F(ShellTerminationTest, AnAccessibilityRegrantRelaunchesThroughTheShell) {
    ShellServices services = ShellServices::live();
    sim().session().setTrusted(true, false);
    services.relaunch();
    auto launches = sim().processes().launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].executable, "/bin/sh");
    EXPECT_TRUE(sim().session().terminationRequested());
}

TEST(LivePlatformOpenToolTest, OpenStartsTheBundlesExecutableAgainWithTheSameHome) {
    const testing::TemporaryFolder temporary("kestrune-open");
    const std::filesystem::path& folder = temporary.path();
    auto bundle = folder / "It's Kestrune.app";
    auto seen = folder / "seen";
    Files::createDirectory(bundle / "Contents" / "MacOS");
    Files::writeAtomically(bundle / "Contents" / "MacOS" / "kestrune",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + seen.string() + "'\n", 0755);
    auto tool = folder / "open";
    Files::writeAtomically(tool, LivePlatform::openToolScript("kestrune", folder / "the user's home"), 0755);
    std::string command = "'" + tool.string() + "' -n '" + folder.string() + "/It'\\''s Kestrune.app'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Files::readRegularFile(seen, 1000), "--home\n" + (folder / "the user's home").string() + "\n");
}

}  // namespace
}  // namespace kestrune
