/*
 * Checks one auto-sync state that the simulated Lightroom shows in two places, a switch in the
 * right panel window and a menu item, both read through accessibility calls. Tests set the state
 * or a fault mode on lightroom(), then read nodes through element() and read(), which turn a
 * simulated node into an accessibility element. Installation, and in the menu tests the module,
 * come before start(). Delays run on the simulated clock, so elapsed times can be compared almost
 * exactly.
 */
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using Behavior = AutoSyncMenuItemBehavior;

class SimulatedLightroomAutoSyncTest : public testing::PlatformTest {
protected:
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    AXElementRef element(const SimulatedAXNode::Ptr& node) { return sim().accessibility().elementFor(node); }
    // Returns error and value together, so a test can check a refused read as well as a successful
    // one.
    AXRead read(const SimulatedAXNode::Ptr& node, const char* attribute) {
        return copyAttribute(*element(node), attribute);
    }
};

TEST_F(SimulatedLightroomAutoSyncTest, TheSwitchLiesAtTheFootOfTheRightPanelWindowInFront) {
    lightroom().install("14.1", {"en", "de", "ru"});
    lightroom().start();
    auto app = sim().accessibility().createApplication(lightroom().pid());
    auto windows = copyAttribute(*app, AXAttribute::windows);
    ASSERT_TRUE(windows.value.elements());
    // The windows attribute lists the panel window first, ahead of the main window.
    auto first = windows.value.elements()->front();
    EXPECT_EQ(*copyAttribute(*first, AXAttribute::identifier).value.string(), "right");
    // Switch → button row → foot → panel window.
    auto row = lightroom().autoSyncSwitchNode()->parent();
    EXPECT_EQ(row->parent()->parent(), lightroom().rightPanelWindowNode());
    std::vector<std::string> roles;
    for (const auto& child : lightroom().rightPanelWindowNode()->children()) roles.push_back(child->role());
    EXPECT_EQ(roles, (std::vector<std::string>{AXRole::group, AXRole::scrollArea, AXRole::group}));
    // The panel window is in the window list in front of the main window.
    auto list = *sim().windowServer().onScreenWindowList();
    // Index 1 is read next, so two windows are required. The main window in second place leaves
    // index 0 to the window in front of it.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(*list[1].dictionaryValue()->at(WindowListKey::number).integerValue(), lightroom().mainWindowNumber());
    auto frame = lightroom().autoSyncSwitchNode()->frame();
    ASSERT_TRUE(frame);
    AXElementRef hit;
    // Probes 5 points inside the switch's top left corner. The hit must be the switch itself and
    // not the row or foot that contains it.
    EXPECT_EQ(app->copyElementAtPosition(static_cast<float>(frame->origin.x + 5), static_cast<float>(frame->origin.y + 5),
                                         hit),
              kAXErrorSuccess);
    EXPECT_TRUE(axEqual(hit, element(lightroom().autoSyncSwitchNode())));
}

TEST_F(SimulatedLightroomAutoSyncTest, HelpTextsAndMenuTitleInEachLanguage) {
    lightroom().install("14.1", {"en", "de", "ru"});
    lightroom().setModule("develop");  // the Settings menu is Develop's
    struct Case {
        const char* language;
        const char* help;
        const char* menuTitle;
    };
    const Case cases[] = {
        {"en", "Enable auto-sync changes to all selected images", "Enable Auto Sync"},
        {"de", "Automatisches Synchronisieren der Änderungen mit allen ausgewählten Bildern aktivieren",
         "Automatisch synchronisieren aktivieren"},
        {"ru", "Включить автосинхронизацию изменений для всех выбранных изображений", "Включить автосинхронизацию"},
    };
    for (const auto& c : cases) {
        // The language is changed while Lightroom is stopped and read back after the next start.
        // On the first pass quit() runs before Lightroom has been started at all. The nodes are
        // asked for again after each start.
        lightroom().quit();
        lightroom().setAppleLanguages(std::vector<std::string>{c.language});
        lightroom().start();
        EXPECT_EQ(lightroom().interfaceLanguage(), c.language);
        EXPECT_EQ(*read(lightroom().autoSyncSwitchNode(), AXAttribute::help).value.string(), c.help);
        EXPECT_EQ(*read(lightroom().autoSyncMenuItemNode(), AXAttribute::title).value.string(), c.menuTitle);
    }
}

TEST_F(SimulatedLightroomAutoSyncTest, TheMenuItemTogglesAndItsCheckMarkFollowsTheSwitch) {
    lightroom().install();
    lightroom().setModule("develop");
    lightroom().start();
    auto item = element(lightroom().autoSyncMenuItemNode());
    // An unchecked item reports that the attribute has no value, not an empty string.
    EXPECT_EQ(copyAttribute(*item, "AXMenuItemMarkChar").error, kAXErrorNoValue);
    EXPECT_EQ(item->performAction(AXAction::press), kAXErrorSuccess);
    EXPECT_TRUE(lightroom().autoSync());
    EXPECT_EQ(*copyAttribute(*item, "AXMenuItemMarkChar").value.string(), "✓");
    EXPECT_EQ(read(lightroom().autoSyncSwitchNode(), AXAttribute::value).value.number(), 1);
    // Switching off from the simulator, not the menu, must clear the mark as well. It also gives
    // the cases below an off state that a working press would change.
    lightroom().setAutoSync(false);
    EXPECT_EQ(copyAttribute(*item, "AXMenuItemMarkChar").error, kAXErrorNoValue);

    struct Case {
        Behavior behavior;
        AXError press;
        bool enabled;
    };
    // A press result alone does not prove a switch: the disabled and the ignoring item both answer
    // success. The disabled one can be told by its enabled attribute, the ignoring one only by the
    // unchanged state.
    const Case cases[] = {
        {Behavior::disabled, kAXErrorSuccess, false},
        {Behavior::pressError, kAXErrorCannotComplete, true},
        {Behavior::pressIgnored, kAXErrorSuccess, true},
    };
    for (const auto& c : cases) {
        lightroom().setAutoSyncMenuItemBehavior(c.behavior);
        EXPECT_EQ(copyAttribute(*item, AXAttribute::enabled).value.boolean(), c.enabled);
        EXPECT_EQ(item->performAction(AXAction::press), c.press);
        EXPECT_FALSE(lightroom().autoSync()) << "nothing switched";
    }
    // The count is made of the first working press, the disabled one and the ignored one; the
    // press that returned an error is left out.
    EXPECT_EQ(lightroom().autoSyncMenuItemPresses(), 3) << "a press answered with an error does not reach Lightroom";
}

TEST_F(SimulatedLightroomAutoSyncTest, SwitchModes) {
    lightroom().install();
    lightroom().start();
    lightroom().setAutoSync(true);
    auto sw = [&] { return element(lightroom().autoSyncSwitchNode()); };

    // Auto-sync stays on throughout; the modes change only how the switch and its surroundings
    // answer. Here the value is 2 instead of 1, and next the string "1" instead of a number.
    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::valueTwo);
    EXPECT_EQ(copyAttribute(*sw(), AXAttribute::value).value.number(), 2);
    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::notANumber);
    EXPECT_EQ(*copyAttribute(*sw(), AXAttribute::value).value.string(), "1");

    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::footProbeOnly);
    auto foot = lightroom().autoSyncSwitchNode()->parent()->parent();
    // The failure is confined to the foot's list of children: a walk down from the foot stops
    // here, while a handle already on the switch still reads 1.
    EXPECT_EQ(read(foot, AXAttribute::children).error, kAXErrorCannotComplete);
    EXPECT_EQ(read(lightroom().autoSyncSwitchNode(), AXAttribute::value).value.number(), 1);

    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::stopsAnswering);
    auto handle = sw();
    // The read below uses up this whole timeout on the simulated clock before it fails. 0.04f
    // differs from 0.04 by about 1e-9, well within the tolerance of 1e-6.
    handle->setMessagingTimeout(0.04f);
    double before = sim().clock().uptime();
    EXPECT_EQ(copyAttribute(*handle, AXAttribute::value).error, kAXErrorCannotComplete);
    EXPECT_NEAR(sim().clock().uptime() - before, 0.04, 1e-6);

    // The answer takes 0.035 s, just under the 0.04 s set on the same handle, so the read is slow
    // but still succeeds.
    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::tooSlow);
    before = sim().clock().uptime();
    EXPECT_EQ(copyAttribute(*handle, AXAttribute::value).value.number(), 1);
    EXPECT_NEAR(sim().clock().uptime() - before, 0.035, 1e-6);

    lightroom().setAutoSyncSwitchMode(AutoSyncSwitchMode::normal);
    before = sim().clock().uptime();
    EXPECT_EQ(read(foot, AXAttribute::children).error, kAXErrorSuccess);
    EXPECT_EQ(copyAttribute(*handle, AXAttribute::value).value.number(), 1);
    // Exact equality is intended: in normal mode reads take no simulated time.
    EXPECT_EQ(sim().clock().uptime(), before);
}

TEST_F(SimulatedLightroomAutoSyncTest, ComesToTheFrontAfterADelayAndLosesATranslation) {
    lightroom().install("14.1", {"en", "de"});
    lightroom().start(false);
    lightroom().bringForwardAfter(1.2);
    // 1.1 s falls short of the 1.2 s delay; the further 0.2 s makes 1.3 s and passes it.
    sim().advance(1.1);
    EXPECT_NE(platform().workspace.frontmostApplication()->processIdentifier(), lightroom().pid());
    sim().advance(0.2);
    EXPECT_EQ(platform().workspace.frontmostApplication()->processIdentifier(), lightroom().pid());

    lightroom().removeTranslation("de", "AgDevelop/AutoSyncSwitch/Enable/Tooltip");
    // An unreadable file becomes an empty string, which would satisfy the first check by itself.
    // The second check, that the Disable entry is still there, rules that out.
    auto text = Files::readRegularFile(lightroom().translatedStringsPath("de"), 1 << 20).value_or("");
    EXPECT_EQ(text.find("AutoSyncSwitch/Enable"), std::string::npos);
    EXPECT_NE(text.find("AutoSyncSwitch/Disable"), std::string::npos);
}

}  // namespace
}  // namespace kestrune
