/*
 * Exercises the simulated accessibility trees and window server in the way a client meets them:
 * the tests build nodes on one side, then read, set, press and hit-test through element handles on
 * the other. Handles answer with the error codes of the macOS accessibility interface, and latency
 * and time-outs are paid in virtual time, so the tests measure them exactly on the simulator's
 * clock. System-wide hit tests join the two halves, because the window list decides which process
 * is asked. The window server tests also check the order of that list and when readers share it.
 */
#include "Support/PlatformTest.hpp"

#include <functional>
#include <string>
#include <thread>

namespace kestrune {
namespace {

class SimulatedAccessibilityTest : public testing::PlatformTest {
protected:
    SimulatedAccessibility& ax() { return sim().accessibility(); }
    static constexpr int kPid = 4242;

    // Builds the smallest useful tree: an application node for kPid with one titled window of 400
    // by 300 at the origin. Asking for the application again later gives the same node, which is
    // how the tests set attributes on it after this returns.
    SimulatedAXNode::Ptr window() {
        auto app = ax().application(kPid);
        auto window = app->addChild(AXRole::window);
        window->set(AXAttribute::title, "Main")->setFrame(Rect(0, 0, 400, 300));
        return window;
    }
};

TEST_F(SimulatedAccessibilityTest, ReadsValuesAndTheTreeThroughHandles) {
    auto main = window();
    auto button = main->addChild(AXRole::button);
    button->set(AXAttribute::title, "Reset")->set(AXAttribute::enabled, true)->setFrame(Rect(300, 250, 80, 20));
    // The focus is an attribute of the application node that refers to another node; a reader gets
    // it back as an element handle.
    ax().application(kPid)->setNode(AXAttribute::focusedUIElement, button);

    auto app = ax().createApplication(kPid);
    auto focused = copyAttribute(*app, AXAttribute::focusedUIElement);
    ASSERT_TRUE(focused.ok());
    ASSERT_TRUE(focused.value.isElement());
    // Each read dereferences the string, so a failed read of the title would end the test run here
    // and not just fail the check.
    EXPECT_EQ(*copyAttribute(*focused.value.element(), AXAttribute::title).value.string(), "Reset");
    EXPECT_EQ(copyAttribute(*focused.value.element(), AXAttribute::enabled).value.boolean(), true);
    // No position was set by name: it comes from the origin of the frame given to setFrame.
    EXPECT_EQ(copyAttribute(*focused.value.element(), AXAttribute::position).value.point(), (Point{300, 250}));

    auto parent = copyAttribute(*focused.value.element(), AXAttribute::parent);
    ASSERT_TRUE(parent.value.isElement());
    EXPECT_EQ(*copyAttribute(*parent.value.element(), AXAttribute::role).value.string(), "AXWindow");
    auto windows = copyAttribute(*app, AXAttribute::windows);
    ASSERT_TRUE(windows.value.elements());
    ASSERT_EQ(windows.value.elements()->size(), 1u);
    // The window is reached by two routes, as the button's parent and in the application's window
    // list. axEqual tells whether two handles stand for the same element.
    EXPECT_TRUE(axEqual(windows.value.elements()->front(), parent.value.element()));
    EXPECT_FALSE(axEqual(parent.value.element(), focused.value.element()));

    int pid = 0;
    EXPECT_EQ(focused.value.element()->pid(pid), kAXErrorSuccess);
    EXPECT_EQ(pid, kPid);
    // Two kinds of absence differ: an attribute the element was never given is unsupported, while
    // one set to an empty value, as the subrole below, is supported but has no value.
    EXPECT_EQ(copyAttribute(*focused.value.element(), AXAttribute::help).error, kAXErrorAttributeUnsupported);
    main->set(AXAttribute::subrole, AXValue());
    EXPECT_EQ(copyAttribute(*parent.value.element(), AXAttribute::subrole).error, kAXErrorNoValue);
}

TEST_F(SimulatedAccessibilityTest, LatencyCostsVirtualTimeAndTimeOutsFailWithCannotComplete) {
    auto main = window();
    // The element's latency and its application's add up: 0.004 + 0.002 = 0.006 for one read,
    // which fits in the time-out of 0.01.
    main->setLatency(0.004);
    ax().setApplicationLatency(kPid, 0.002);
    auto element = ax().elementFor(main);
    element->setMessagingTimeout(0.01f);

    double before = sim().clock().uptime();
    EXPECT_TRUE(copyAttribute(*element, AXAttribute::title).ok());
    EXPECT_NEAR(sim().clock().uptime() - before, 0.006, 1e-9);

    // Now the read's 0.006 is longer than the time-out. It fails, and the caller pays only the
    // 0.005 it was willing to wait, not the full latency.
    element->setMessagingTimeout(0.005f);
    before = sim().clock().uptime();
    EXPECT_EQ(copyAttribute(*element, AXAttribute::title).error, kAXErrorCannotComplete);
    EXPECT_NEAR(sim().clock().uptime() - before, 0.005, 1e-6);

    // An application that does not answer lets every message run into its time-out.
    ax().setApplicationResponding(kPid, false);
    element->setMessagingTimeout(0.02f);
    before = sim().clock().uptime();
    EXPECT_EQ(copyAttribute(*element, AXAttribute::title).error, kAXErrorCannotComplete);
    EXPECT_NEAR(sim().clock().uptime() - before, 0.02, 1e-6);

    // Without a time-out of its own an element waits the default six seconds.
    element->setMessagingTimeout(0);
    before = sim().clock().uptime();
    EXPECT_EQ(copyAttribute(*element, AXAttribute::title).error, kAXErrorCannotComplete);
    EXPECT_NEAR(sim().clock().uptime() - before, SimulatedAccessibility::kDefaultMessagingTimeout, 1e-6);
}

TEST_F(SimulatedAccessibilityTest, DestroyedElementsAndQuitApplicationsAnswerTheirErrors) {
    auto main = window();
    auto button = main->addChild(AXRole::button);
    // Taken before the node is destroyed, since the point is how a handle that is already held
    // answers afterwards.
    auto handle = ax().elementFor(button);
    EXPECT_TRUE(copyAttribute(*handle, AXAttribute::role).ok());
    button->destroy();
    EXPECT_EQ(copyAttribute(*handle, AXAttribute::role).error, kAXErrorInvalidUIElement);
    int pid = 0;
    // Even the process identifier, which needs no attribute, is refused once the element is gone.
    EXPECT_EQ(handle->pid(pid), kAXErrorInvalidUIElement);

    // Both handles are made while the application still runs. After it is removed they answer
    // differently: the window's element is invalid, while the application's own handle cannot
    // complete the message.
    auto app = ax().createApplication(kPid);
    auto windowHandle = ax().elementFor(main);
    ax().removeApplication(kPid);
    EXPECT_EQ(copyAttribute(*windowHandle, AXAttribute::title).error, kAXErrorInvalidUIElement);
    EXPECT_EQ(copyAttribute(*app, AXAttribute::focusedUIElement).error, kAXErrorCannotComplete);
}

TEST_F(SimulatedAccessibilityTest, SettableAttributesAndActions) {
    auto main = window();
    auto field = main->addChild(AXRole::textField);
    std::string seen;
    // The handler gets the new value as it is set through a handle. It does not replace storing:
    // the read further down finds "1.5" in the attribute as well.
    field->set(AXAttribute::value, "0")->setSettable(AXAttribute::value, true)->onSet(AXAttribute::value, [&](const AXValue& v) {
        seen = *v.string();
    });
    int presses = 0;
    auto button = main->addChild(AXRole::button);
    button->setAction(AXAction::press, [&] { ++presses; });

    auto fieldHandle = ax().elementFor(field);
    bool settable = false;
    EXPECT_EQ(fieldHandle->isAttributeSettable(AXAttribute::value, settable), kAXErrorSuccess);
    EXPECT_TRUE(settable);
    EXPECT_EQ(fieldHandle->setAttributeValue(AXAttribute::value, AXValue("1.5")), kAXErrorSuccess);
    EXPECT_EQ(seen, "1.5");
    EXPECT_EQ(*copyAttribute(*fieldHandle, AXAttribute::value).value.string(), "1.5");
    // The field was never given a title, so setting one is refused as unsupported; a set through a
    // handle does not create the attribute.
    EXPECT_EQ(fieldHandle->setAttributeValue(AXAttribute::title, AXValue("x")), kAXErrorAttributeUnsupported);

    auto buttonHandle = ax().elementFor(button);
    EXPECT_EQ(buttonHandle->performAction(AXAction::press), kAXErrorSuccess);
    // Only press was given an action. The refused cancel must not run it, which the count of one
    // below confirms.
    EXPECT_EQ(buttonHandle->performAction(AXAction::cancel), kAXErrorActionUnsupported);
    EXPECT_EQ(presses, 1);
}

// The revision lets a reader tell cheaply whether anything in the trees may have changed. The test
// needs both directions: a missed advance would leave a reader with old values, a needless one
// would make it read again for nothing.
TEST_F(SimulatedAccessibilityTest, TheRevisionAdvancesWithEveryChangeOfTheTreesAndOnlyThen) {
    auto main = window();
    auto field = main->addChild(AXRole::textField);
    field->set(AXAttribute::value, "0")->setSettable(AXAttribute::value, true);
    auto other = main->addChild(AXRole::button);
    auto handle = ax().elementFor(field);

    // The steps run in this order on one tree and build on each other: "remove" takes away the
    // title that "set" gave, and "application gone" removes the one that "new application" made.
    // Moved on its own, such a step might find nothing to change, and the revision would rightly
    // stay.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"set", [&] { field->set(AXAttribute::title, "Exposure"); }},
        {"set an element", [&] { main->setNode(AXAttribute::focusedUIElement, field); }},
        {"set elements", [&] { main->setNodes(AXAttribute::childrenInNavigationOrder, {field, other}); }},
        {"remove", [&] { field->remove(AXAttribute::title); }},
        {"frame", [&] { field->setFrame(Rect(10, 10, 50, 20)); }},
        {"child", [&] { field->addChild(AXRole::staticText); }},
        {"set through a handle", [&] { EXPECT_EQ(handle->setAttributeValue(AXAttribute::value, AXValue("1")), kAXErrorSuccess); }},
        {"destroy", [&] { other->destroy(); }},
        {"new application", [&] { ax().application(kPid + 1); }},
        {"application gone", [&] { ax().removeApplication(kPid + 1); }},
    };
    for (const auto& [name, change] : changes) {
        const auto before = ax().revision();
        change();
        // Only growth is asked for, not a step of one, so a change may advance the revision
        // several times.
        EXPECT_GT(ax().revision(), before) << name;
    }

    // Reads, hit tests and what no element shows leave it alone.
    const auto before = ax().revision();
    EXPECT_TRUE(copyAttribute(*handle, AXAttribute::value).ok());
    (void)field->storedValue(AXAttribute::value);
    (void)field->frame();
    (void)main->children();
    // The position lies inside the field's frame of 10 to 60 by 10 to 30, so this is a hit test
    // with something to find.
    AXElementRef hit;
    (void)ax().createApplication(kPid)->copyElementAtPosition(20, 20, hit);
    // The field has no help attribute, so removing it changes nothing and must not count as a
    // change.
    field->remove(AXAttribute::help);
    // Asking for an application that exists already returns it; only making a new one advances the
    // revision.
    ax().application(kPid);
    EXPECT_EQ(ax().revision(), before);
}

TEST_F(SimulatedAccessibilityTest, HitTestsFindTheDeepestElementAndTheSystemWideOneAsksTheTopmostWindow) {
    auto main = window();
    auto group = main->addChild(AXRole::group);
    group->setFrame(Rect(200, 200, 200, 100));
    auto button = group->addChild(AXRole::button);
    button->setFrame(Rect(300, 250, 80, 20));
    // The system-wide element finds the process through the window server, so the tree alone is
    // not enough: this entry gives kPid a window on screen with the same frame as the tree's.
    sim().windowServer().addWindow(SimulatedWindow{0, kPid, "App", 0, Rect(0, 0, 400, 300), 1.0, true, "Main"});

    AXElementRef hit;
    auto app = ax().createApplication(kPid);
    // The point lies in the window, the group (200 to 400 by 200 to 300) and the button (300 to
    // 380 by 250 to 270); the deepest of them wins.
    ASSERT_EQ(app->copyElementAtPosition(310, 255, hit), kAXErrorSuccess);
    EXPECT_TRUE(axEqual(hit, ax().elementFor(button)));
    // Still in the group, but left of and above the button, so the group itself is the answer.
    ASSERT_EQ(app->copyElementAtPosition(210, 205, hit), kAXErrorSuccess);
    EXPECT_TRUE(axEqual(hit, ax().elementFor(group)));
    // Outside the window's 400 by 300 there is nothing to hit, and that is reported as no value.
    EXPECT_EQ(app->copyElementAtPosition(500, 500, hit), kAXErrorNoValue);

    auto systemWide = ax().createSystemWide();
    ASSERT_EQ(systemWide->copyElementAtPosition(310, 255, hit), kAXErrorSuccess);
    EXPECT_TRUE(axEqual(hit, ax().elementFor(button)));
    // An own window on top answers nothing: this process has no tree of its own here.
    sim().windowServer().addOwnWindow(OwnWindow{0, Rect(290, 240, 100, 40), 4, false, true, 1.0, "Widget", true, false, 1, ""});
    EXPECT_EQ(systemWide->copyElementAtPosition(310, 255, hit), kAXErrorNoValue);
    // Three through the application and two system-wide; those that found nothing count too.
    EXPECT_EQ(ax().hitTestCount(), 5);
}

// A hit test reads each element's frame as its position and size are now, however they were
// changed: set, set through a handle, moved with the window, or taken away.
TEST_F(SimulatedAccessibilityTest, HitTestsFollowEveryChangeOfAnElementsFrame) {
    auto main = window();
    auto button = main->addChild(AXRole::button);
    button->setFrame(Rect(10, 10, 50, 20));
    auto app = ax().createApplication(kPid);
    // True only if the hit test succeeds and finds the expected element. Each call starts with an
    // empty reference, so an earlier hit cannot pass for a new one.
    auto hitIs = [&](float x, float y, const SimulatedAXNode::Ptr& expected) {
        AXElementRef hit;
        return app->copyElementAtPosition(x, y, hit) == kAXErrorSuccess && axEqual(hit, ax().elementFor(expected));
    };
    EXPECT_TRUE(hitIs(20, 15, button));
    // Only the position changes; the size of 50 by 20 stays, so the button now covers 100 to 150
    // by 100 to 120. At the old place the window behind it answers.
    button->set(AXAttribute::position, AXValue(Point{100, 100}));
    EXPECT_TRUE(hitIs(20, 15, main));
    EXPECT_TRUE(hitIs(110, 105, button));
    // A set through a handle needs the attribute to be settable; the direct set above did not.
    button->setSettable(AXAttribute::position, true);
    ASSERT_EQ(ax().elementFor(button)->setAttributeValue(AXAttribute::position, AXValue(Point{200, 200})), kAXErrorSuccess);
    EXPECT_TRUE(hitIs(110, 105, main));
    EXPECT_TRUE(hitIs(210, 205, button));
    // Moving the window takes its descendants along: the button goes from 200, 200 to 100, 100,
    // and the window now reaches from -100 to 300 across and -100 to 200 down. Both cover the
    // point asked for next, and the button is the deeper one.
    main->moveBy(-100, -100);
    EXPECT_TRUE(hitIs(110, 105, button));
    // A frame needs both position and size. Without the size the button drops out of the hit test,
    // and the window under the point answers instead.
    button->remove(AXAttribute::size);
    EXPECT_TRUE(hitIs(110, 105, main)) << "an element without a frame is not hit";
}

TEST_F(SimulatedAccessibilityTest, AnswersReadsFromAnotherThread) {
    auto main = window();
    auto handle = ax().elementFor(main);
    handle->setMessagingTimeout(0.015f);
    std::string title;
    std::thread reader([&] { title = *copyAttribute(*handle, AXAttribute::title).value.string(); });
    // The title is compared only after the join, so the two threads never touch the string at the
    // same time.
    reader.join();
    EXPECT_EQ(title, "Main");
}

// The list is sorted by layer first: 101 for the menu, 4 for this application's own window, 0 for
// the rest. Within a layer the window added last is in front, so B comes before A until A is
// ordered front.
TEST(SimulatedWindowServerTest, ListsWindowsByLayerThenFrontToBackWithOwnWindows) {
    SimulatedPlatform sim;
    auto& server = sim.windowServer();
    int back = server.addWindow(SimulatedWindow{0, 700, "A", 0, Rect(0, 0, 100, 100), 1.0, true, ""});
    int front = server.addWindow(SimulatedWindow{0, 701, "B", 0, Rect(0, 0, 100, 100), 1.0, true, ""});
    int menu = server.addWindow(SimulatedWindow{0, 702, "C", 101, Rect(0, 0, 100, 100), 1.0, true, ""});
    int own = server.addOwnWindow(OwnWindow{0, Rect(10, 10, 50, 50), 4, true, true, 0.9, "Widget", true, false, 1, ""});
    server.addWindow(SimulatedWindow{0, 703, "D", 0, Rect(0, 0, 100, 100), 1.0, false, ""});  // off screen

    auto numbers = [&] {
        std::vector<std::int64_t> list;
        // Held in a variable of its own so the list stays alive while the loop walks it.
        auto windows = server.onScreenWindowList();
        for (const auto& entry : *windows) {
            list.push_back(*entry.dictionaryValue()->at(WindowListKey::number).integerValue());
        }
        return list;
    };
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{menu, own, front, back}));
    // Bringing a window to the front moves it only within its layer: it passes B but stays behind
    // the menu and the own window.
    server.orderFront(back);
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{menu, own, back, front}));

    // With the menu at index 0, the own window is entry 1.
    auto list = *server.onScreenWindowList();
    const auto& widget = *list[1].dictionaryValue();
    // An own window is added without a process; the list fills in the identifier of the session's
    // current application.
    EXPECT_EQ(*widget.at(WindowListKey::ownerPID).integerValue(), sim.session().currentApplication()->processIdentifier());
    EXPECT_EQ(rectFromWindowBounds(widget.at(WindowListKey::bounds)), Rect(10, 10, 50, 50));
    EXPECT_DOUBLE_EQ(*widget.at(WindowListKey::alpha).realValue(), 0.9);
    ASSERT_EQ(server.ownWindows().size(), 1u);
    EXPECT_TRUE(server.ownWindows().front().ignoresMouseEvents);

    server.setWindowListAvailable(false);
    // A list that cannot be had is null, not empty, so a reader can tell it from a screen without
    // windows.
    EXPECT_EQ(server.onScreenWindowList(), nullptr);
}

// Readers share one list until a window changes; every change shows in the next list, and a list
// already handed out stays as it was.
TEST(SimulatedWindowServerTest, SharesTheListUntilAWindowChangesAndShowsEveryChange) {
    SimulatedPlatform sim;
    auto& server = sim.windowServer();
    const int other = server.addWindow(SimulatedWindow{0, 700, "A", 0, Rect(0, 0, 100, 100), 1.0, true, "A"});
    server.addWindow(SimulatedWindow{0, 701, "B", 0, Rect(50, 50, 100, 100), 1.0, true, "B"});
    const int own = server.addOwnWindow(OwnWindow{0, Rect(10, 10, 50, 50), 4, false, true, 1.0, "Widget", true, false, 1, ""});
    // Turns a list into text, one number and origin per window in list order, so lists can be
    // compared by what they show. Fields may be missing: the raw entry below has a number but no
    // bounds and comes out as "9@;". A null list gives "none".
    auto describe = [](const WindowList& list) {
        if (!list) return std::string("none");
        std::string text;
        for (const auto& entry : *list) {
            const auto& info = *entry.dictionaryValue();
            auto number = info.find(WindowListKey::number);
            auto bounds = info.find(WindowListKey::bounds);
            text += (number == info.end() ? "?" : std::to_string(*number->second.integerValue())) + "@";
            if (bounds != info.end()) {
                const Rect rect = *rectFromWindowBounds(bounds->second);
                text += std::to_string(rect.minX()) + "," + std::to_string(rect.minY());
            }
            text += ";";
        }
        return text;
    };
    // Returns a copy, which the steps below edit and hand back; nothing changes in the server
    // until updateOwnWindow is called.
    auto ownWindow = [&] { return server.ownWindows().front(); };
    const WindowList first = server.onScreenWindowList();
    EXPECT_EQ(server.onScreenWindowList(), first) << "an unchanged list is shared";
    server.updateOwnWindow(ownWindow());
    EXPECT_EQ(server.onScreenWindowList(), first) << "an update that changes nothing keeps the list";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // Run in this order on one server, several steps in pairs: the own window is hidden and then
    // ordered back in, the Space is left and returned to, the raw entry is added and cleared, the
    // list goes away and comes back. The second of a pair shows a change only because the first
    // went before it.
    const Change changes[] = {
        {"a window added", [&] { server.addWindow(SimulatedWindow{0, 702, "C", 0, Rect(5, 5, 10, 10), 1.0, true, ""}); }},
        {"a window moved",
         [&] {
             auto window = *server.window(other);
             window.bounds = Rect(30, 30, 100, 100);
             server.updateWindow(window);
         }},
        {"a window brought to the front", [&] { server.orderFront(other); }},
        {"an own window moved",
         [&] {
             auto window = ownWindow();
             window.frame = Rect(20, 20, 50, 50);
             server.updateOwnWindow(window);
         }},
        {"an own window hidden",
         [&] {
             auto window = ownWindow();
             window.visible = false;
             server.updateOwnWindow(window);
         }},
        {"an own window ordered back in", [&] { server.orderOwnWindowBack(own); }},
        {"another Space", [&] { server.setActiveSpace(2); }},
        {"this Space again", [&] { server.setActiveSpace(1); }},
        {"a raw entry", [&] { server.addRawEntry(PlistValue(PlistValue::Dictionary{{WindowListKey::number, 9}})); }},
        {"the raw entries cleared", [&] { server.clearRawEntries(); }},
        {"a window removed", [&] { server.removeWindow(other); }},
        {"a process's windows removed", [&] { server.removeWindowsOf(701); }},
        {"the list unavailable", [&] { server.setWindowListAvailable(false); }},
        {"the list available", [&] { server.setWindowListAvailable(true); }},
    };
    for (const auto& change : changes) {
        // Kept across the change on purpose. A server that edited its shared list in place would
        // alter this one too, and the second check below would catch it.
        const WindowList before = server.onScreenWindowList();
        const std::string shown = describe(before);
        change.make();
        EXPECT_NE(describe(server.onScreenWindowList()), shown) << change.what;
        EXPECT_EQ(describe(before), shown) << change.what << ": a list handed out changed";
    }
}

TEST_F(SimulatedAccessibilityTest, ParameterizedAttributesTheEnclosingWindowAndHashes) {
    auto main = window();
    auto group = main->addChild(AXRole::group);
    auto text = group->addChild(AXRole::staticText);
    text->set(AXAttribute::value, "Exposure")->setFrame(Rect(10, 10, 100, 16));
    // The handler works out its answer from the range: six points for each character, so a length
    // of 8 gives a width of 48.
    text->setParameterized(AXParameterizedAttribute::boundsForRange, [](const AXTextRange& range, AXValue& value) {
        value = AXValue(Rect(10, 12, 6.0 * static_cast<double>(range.length), 12));
        return kAXErrorSuccess;
    });
    auto handle = ax().elementFor(text);
    AXValue bounds;
    ASSERT_EQ(handle->copyParameterizedAttributeValue(AXParameterizedAttribute::boundsForRange, AXTextRange{0, 8}, bounds),
              kAXErrorSuccess);
    EXPECT_EQ(bounds.rect(), Rect(10, 12, 48, 12));
    std::vector<std::string> names;
    ASSERT_EQ(handle->copyParameterizedAttributeNames(names), kAXErrorSuccess);
    EXPECT_EQ(names, std::vector<std::string>{"AXBoundsForRange"});
    AXValue none;
    // The group was given no such attribute. That its child has one makes no difference.
    EXPECT_EQ(ax().elementFor(group)->copyParameterizedAttributeValue("AXBoundsForRange", AXTextRange{0, 1}, none),
              kAXErrorAttributeUnsupported);
    // From here the set error is the answer, although the handler is still in place.
    text->setError(AXParameterizedAttribute::boundsForRange, kAXErrorCannotComplete);
    EXPECT_EQ(handle->copyParameterizedAttributeValue("AXBoundsForRange", AXTextRange{0, 8}, bounds), kAXErrorCannotComplete);

    // The text sits in a group, not directly in the window, so the answer must come from further
    // up than its parent.
    auto windowRead = copyAttribute(*handle, AXAttribute::window);
    ASSERT_TRUE(windowRead.ok());
    EXPECT_TRUE(axEqual(windowRead.value.element(), ax().elementFor(main)));
    EXPECT_EQ(copyAttribute(*ax().elementFor(main), AXAttribute::window).error, kAXErrorNoValue);

    // Equal handles must hash alike, or a table keyed by elements would miss an entry looked up
    // through another handle.
    EXPECT_EQ(handle->hash(), ax().elementFor(text)->hash()) << "two handles of one element hash alike";
    EXPECT_NE(handle->hash(), ax().elementFor(group)->hash());
}

}  // namespace
}  // namespace kestrune
