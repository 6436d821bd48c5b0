/*
 * Checks what the shell leaves running after it is told to terminate, and what the live relaunch
 * service does. The first test records the update counters, ends the shell and then provokes each
 * source that used to move them. A counter that stays the same shows that the timer, observer or
 * subscription behind it is gone.
 */
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/LaunchedShellTest.hpp"
#include "Kestrune/App/ShellFixtures.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

using Level = FirstRunGuidance::Level;

class ShellTerminationTest : public testing::LaunchedShellTest {};

// Termination has to cut off each source separately: the visibility timer, the delayed position
// save, application activation, published guidance and changed settings.
TEST_F(ShellTerminationTest, TerminationEndsTheShellsTimersSubscriptionsAndObservers) {
    // Centring brings the widget up at a known place, so the move that follows is a real change
    // and starts the delayed save.
    delegate->centerWidget();
    delegate->widgetPanel().panel()->setFrameOrigin(Point{300, 300});  // a position save is pending
    ASSERT_TRUE(delegate->widgetPanel().positionSaveTimer()->isValid());
    int updates = delegate->visibilityUpdates();

    delegate->applicationWillTerminate();
    EXPECT_FALSE(delegate->visibilityTimer()->isValid());
    EXPECT_FALSE(delegate->widgetPanel().positionSaveTimer());
    sim().advance(1);
    EXPECT_EQ(delegate->visibilityUpdates(), updates) << "no timer, no activation observer";
    // Starting Lightroom would normally make the shell check the widget's visibility again.
    sim().lightroom().install();
    sim().lightroom().start();
    sim().settle();
    EXPECT_EQ(delegate->visibilityUpdates(), updates);
    // The delayed save must not be written after the end. A missing key and a different stored
    // position both pass.
    EXPECT_FALSE(defaults().contains("panelX") && defaults().real("panelX") == 300);

    // An action level with a title would normally reveal the attention entry, so an entry that
    // stays hidden shows that the guidance is no longer followed.
    FirstRunAutopilot::shared().guidance = testing::guidanceOf(Level::action, "After the end");
    sim().settle();
    EXPECT_TRUE(delegate->statusMenu()->attentionItem()->hidden);
    int before = delegate->statusMenu()->visibilityUpdates();
    defaults().set("showMenuBarIcon", false);
    sim().settle();
    EXPECT_EQ(delegate->statusMenu()->visibilityUpdates(), before);
}

TEST_F(ShellTerminationTest, AnAccessibilityRegrantRelaunchesThroughTheShell) {
    // Uses a fresh set of live services, because the fixture's own relaunch only counts its calls.
    ShellServices services = ShellServices::live();
    sim().session().setTrusted(true, false);
    services.relaunch();
    auto launches = sim().processes().launches();
    // A relaunch has two halves: one shell process is started, and the running application asks
    // its session to end.
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].executable, "/bin/sh");
    EXPECT_TRUE(sim().session().terminationRequested());
}

}  // namespace
}  // namespace kestrune
