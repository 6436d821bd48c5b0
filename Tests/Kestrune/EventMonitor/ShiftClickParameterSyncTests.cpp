/*
 * Checks Shift-clicks in Lightroom's Develop panels from the injected mouse event to the command
 * the plug-in receives. The event passes the monitor's tap, which looks up the label under the
 * point; either the click is taken and both press and release are swallowed, or both go on to
 * Lightroom. A taken click sends a sync: command or, with too few photos known to be selected,
 * leaves a message instead. The clock has to advance before the plug-in picks a command up, and
 * the selection it wrote ages meanwhile.
 */
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

namespace kestrune {
namespace {

namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;
using Labels = SimulatedLightroomDevelopLabels;

// Lightroom in Develop with its Develop panels shown in the right panel window, the plug-in
// running, the event monitor's tap installed.
class ShiftClickParameterSyncTest : public testing::TrackedEditsTest {
protected:
    ShiftClickParameterSyncTest() {
        lightroom().developLabels().show();
        monitor = ShiftClickSyncMonitor::make(service, tracked());
        monitor->start();
        // Three photos are enough for a block sync, so tests that are not about the selection need
        // not write one.
        plugin().writeSelection("3\n");
    }
    Labels& panels() { return lightroom().developLabels(); }
    // The rectangle of the drawn text, not of its accessibility element, so points beside the text
    // can be derived from it. A missing text fails the test and gives an empty rectangle.
    Rect ink(const char* key, int occurrence = 0) {
        auto node = panels().text(key, occurrence);
        EXPECT_TRUE(node) << key;
        return node ? *panels().ink(node) : Rect();
    }
    static Point middle(const Rect& rect) { return Point{rect.midX(), rect.midY()}; }
    // Answers whether the event got past the tap; false means the monitor swallowed it.
    bool click(Point point, std::uint64_t flags, std::uint32_t type = Type::leftMouseDown) {
        SessionEvent event = SessionEvent::mouse(type, point);
        event.setFlags(flags);
        return sim().eventStream().inject(event).delivered;
    }
    // A press and its release; answers whether each reached Lightroom.
    std::pair<bool, bool> shiftClick(Point point, std::uint64_t flags = Flags::shift) {
        const bool press = click(point, flags);
        sim().advance(0.01);
        // The monitor has to remember that it swallowed the press and take this release too.
        // Otherwise Lightroom would see a release without its press.
        const bool release = click(point, flags, Type::leftMouseUp);
        sim().advance(0.25);  // the plug-in takes the command on its next round
        return {press, release};
    }
    // The plug-in may receive other commands as well, so only those that start with sync: are
    // kept, in their order.
    std::vector<std::string> syncCommands() {
        std::vector<std::string> sent;
        for (const auto& command : plugin().commands()) {
            if (command.rfind("sync:", 0) == 0) sent.push_back(command);
        }
        return sent;
    }

    LightroomMenuService service;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
};

TEST_F(ShiftClickParameterSyncTest, ASettingCaptionIsSyncedWhateverTheSelection) {
    // One photo is too few for a block, which shows that a single setting does not depend on the
    // count.
    plugin().writeSelection("1\n");
    EXPECT_EQ(shiftClick(middle(ink("AgCameraRawUI/Exposure"))), std::make_pair(false, false));
    EXPECT_EQ(syncCommands(), std::vector<std::string>{"sync:Exposure2012"});
    EXPECT_FALSE(monitor->relativeMessage);
}

TEST_F(ShiftClickParameterSyncTest, ABlockNeedsTwoPhotosSelectedLessThanThreeSecondsAgo) {
    struct Case {
        const char* why;
        std::optional<std::string> selection;
        double age;
        bool sent;
    };
    // The age is the time let pass between writing the selection and clicking. At 4 s the five
    // photos are past the limit of 3 s, and a count that is old, absent or unreadable is treated
    // like too few photos.
    const Case cases[] = {
        {"three photos", std::string("3\n"), 0.0, true},
        {"one photo", std::string("1"), 0.0, false},
        {"five photos written 4 s ago", std::string(" 5 "), 4.0, false},
        {"no file", std::nullopt, 0.0, false},
        {"not a number", std::string("three"), 0.0, false},
    };
    const Point tone = middle(ink("AgDevelop/CameraRawPanel/Basic/Tone"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        plugin().writeSelection(c.selection);
        sim().advance(c.age);
        // Cleared so that a message found below comes from this click and not from the case
        // before.
        monitor->relativeMessage.reset();
        // Commands pile up over the cases, so the count is compared with the one just before the
        // click.
        const auto before = syncCommands().size();
        EXPECT_EQ(shiftClick(tone), std::make_pair(false, false)) << "press and release are swallowed";
        EXPECT_EQ(syncCommands().size(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(syncCommands().back(), "sync:block:Tone");
        }
        EXPECT_EQ(monitor->relativeMessage, c.sent ? std::nullopt : std::optional<std::string>("Select multiple photos"));
    }
}

TEST_F(ShiftClickParameterSyncTest, ClicksBesideTheTextProbeSidewaysForAHeaderOnly) {
    const Rect basic = ink("AgCameraRawNamedSettings/SaveNamedDialog/Basic");
    EXPECT_EQ(shiftClick(Point{basic.maxX() + 6, basic.midY()}), std::make_pair(false, false));
    EXPECT_EQ(syncCommands(), std::vector<std::string>{"sync:block:Basic"});

    const Rect exposure = ink("AgCameraRawUI/Exposure");
    // The same 6 points that were close enough for the header do not reach a setting: the probe
    // finds the caption's text but only a header counts there, so the click passes.
    EXPECT_EQ(shiftClick(Point{exposure.maxX() + 6, exposure.midY()}), std::make_pair(true, true));
    EXPECT_EQ(syncCommands().size(), 1u);
}

TEST_F(ShiftClickParameterSyncTest, ClicksThatAreNoParameterSyncPassToLightroom) {
    const Point exposure = middle(ink("AgCameraRawUI/Exposure"));
    // The Auto Sync switch's reader finds its switch first (its search hit-tests as well).
    sim().advance(1.0);
    // A button under the point: passed at once, without probing beside it.
    auto header = panels().text("AgCameraRawNamedSettings/SaveNamedDialog/Basic");
    auto disclosure = header->parent()->children();
    auto button = std::find_if(disclosure.begin(), disclosure.end(), [](const auto& node) { return node->role() == AXRole::button; });
    ASSERT_NE(button, disclosure.end());
    // Reset after the lookups above, so that only the hit tests of this click are counted. The
    // result is the baseline for a click that is decided without probing.
    sim().accessibility().resetCounters();
    EXPECT_EQ(shiftClick(middle(*(*button)->frame())), std::make_pair(true, true));
    const int overButton = sim().accessibility().hitTestCount();
    const Rect beside = ink("AgCameraRawUI/Exposure");
    // Reset again, so that this click's count can be compared directly with the baseline.
    sim().accessibility().resetCounters();
    EXPECT_EQ(shiftClick(Point{beside.maxX() + 20, beside.midY()}), std::make_pair(true, true));
    EXPECT_EQ(sim().accessibility().hitTestCount(), overButton + 2) << "a caption's empty row is probed on both sides";

    EXPECT_EQ(shiftClick(exposure, 0), std::make_pair(true, true)) << "no Shift";
    EXPECT_EQ(shiftClick(exposure, Flags::shift | Flags::option), std::make_pair(false, false))
        << "Shift with another modifier still syncs a setting";
    lightroom().setModule("library");
    // The change of module reaches the tracked state with a delay. The assertion makes sure it has
    // arrived, or the next click would still be judged as one in Develop.
    sim().advance(0.3);
    ASSERT_FALSE(tracked().developModuleAvailable.get());
    EXPECT_EQ(shiftClick(exposure), std::make_pair(true, true)) << "no Develop photo";
    // Of all the clicks above, only the one with Shift and Option has sent a command.
    EXPECT_EQ(syncCommands(), std::vector<std::string>{"sync:Exposure2012"});
}

// The window gate judges this application's windows where the pointer is (the window list's
// top-left coordinates): a window of ours over the caption takes the click, one at the caption's
// place mirrored top to bottom, or one that lets the mouse through, stops no sync.
TEST_F(ShiftClickParameterSyncTest, OnlyAnOwnWindowUnderThePointerTakesTheClick) {
    const Rect caption = ink("AgCameraRawUI/Exposure");
    const double height = sim().windowServer().screens().front().frame.height();
    const Rect over(caption.minX() - 10, caption.minY() - 10, caption.width() + 20, caption.height() + 20);
    // Turns the rectangle over vertically: on a screen 900 high, a window from 200 to 240 would
    // lie at 900 - 240 = 660 to 700. A gate that mixed up the two coordinate systems would find
    // this window under the pointer and hold the sync back.
    const Rect mirrored(over.minX(), height - over.maxY(), over.width(), over.height());
    ASSERT_TRUE(over.intersection(mirrored).isEmpty()) << "the caption lies away from the screen's middle";
    struct Case {
        const char* name;
        Rect frame;
        bool ignoresMouse;
        bool synced;
    };
    const Case cases[] = {
        {"over the caption", over, false, false},
        {"at the mirrored place", mirrored, false, true},
        {"over the caption, letting the mouse through", over, true, true},
    };
    // The expected running total, because the plug-in's command list is not emptied between the
    // cases.
    std::size_t synced = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int number = sim().windowServer().addOwnWindow(
            OwnWindow{0, c.frame, 3, c.ignoresMouse, true, 1.0, "Kestrune", true, true, 1, ""});
        EXPECT_EQ(shiftClick(middle(caption)), c.synced ? std::make_pair(false, false) : std::make_pair(true, true));
        if (c.synced) ++synced;
        EXPECT_EQ(syncCommands().size(), synced);
        // Removed before the next case, so that each click is judged against one window alone.
        sim().windowServer().removeOwnWindow(number);
        sim().advance(3);  // the next sync of the same setting is not a repeat
    }
}

TEST_F(ShiftClickParameterSyncTest, AMissedReleaseDoesNotSwallowTheNextClicksRelease) {
    const Point exposure = middle(ink("AgCameraRawUI/Exposure"));
    const Point elsewhere{exposure.x, exposure.y + 400};
    // The release of a swallowed press is lost (taken by another tap, say): the user's next
    // ordinary click keeps its release.
    EXPECT_FALSE(click(exposure, Flags::shift));
    // This press has to clear the remembered swallow. If it did not, the release after it would
    // vanish and Lightroom would be left with a button held down.
    EXPECT_TRUE(click(elsewhere, 0));
    EXPECT_TRUE(click(elsewhere, 0, Type::leftMouseUp));
    // The tap switched off by the system forgets the release too.
    EXPECT_FALSE(click(exposure, Flags::shift));
    sim().eventStream().disableTap(monitor->clickEventTap, false);
    // The flag is read directly, because a release that reaches Lightroom does not by itself tell
    // a cleared flag from a tap that is switched off.
    EXPECT_FALSE(monitor->suppressSyncMouseUp);
    EXPECT_TRUE(click(elsewhere, 0, Type::leftMouseUp));
}

TEST_F(ShiftClickParameterSyncTest, TheSelectedMasksCaptionAndParametersAreSyncedAsMaskLabels) {
    panels().show(Labels::maskLayout("Mask 1"));
    // The context number may be negative and goes into the command unchanged: -4 and mask:7A give
    // sync:tracked:mask:-4:mask:7A.
    plugin().writeMaskContext("-4", "mask:7A", "Mask 1");
    EXPECT_EQ(shiftClick(middle(ink("Mask 1"))), std::make_pair(false, false));
    plugin().writeMaskContext("-4", "mask:7A", "Mask 1");
    EXPECT_EQ(shiftClick(middle(ink("AgCameraRawUI/Exposure"))), std::make_pair(false, false));
    EXPECT_EQ(syncCommands(),
              (std::vector<std::string>{"sync:tracked:mask:-4:mask:7A", "sync:tracked:maskparam:-4:mask:7A:LocalExposure2012"}));

    // With one photo the mask's caption is held to the same rule as a block: the click is still
    // swallowed, but it leaves the message and adds no command, so the count stays at 2.
    plugin().writeSelection("1");
    plugin().writeMaskContext("-4", "mask:7A", "Mask 1");
    EXPECT_EQ(shiftClick(middle(ink("Mask 1"))), std::make_pair(false, false));
    EXPECT_EQ(monitor->relativeMessage, std::optional<std::string>("Select multiple photos"));
    EXPECT_EQ(syncCommands().size(), 2u);
}

}  // namespace
}  // namespace kestrune
