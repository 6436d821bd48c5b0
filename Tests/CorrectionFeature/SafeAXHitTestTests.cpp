/*
 * Checks when an accessibility hit test may run at a point and when it must be refused because one
 * of the application's own windows lies there. The table tests hand front-to-back window lists to
 * the two pure functions, `hasWindow` and `topmostOwner`, with no simulator involved. The fixture
 * tests then go through `copyElement`, which combines such a decision with the real query, over a
 * simulated window server and a separate simulated accessibility tree. They read the simulator's
 * hit test count as well as the returned error, because a refusal has to come before the other
 * application is asked.
 */
#include "Support/PlatformTest.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"

#include <thread>
#include <unistd.h>

namespace kestrune {
namespace {

// Stand-alone process ids: the list functions only compare them with the owner in each entry, so
// no process with these ids has to exist.
constexpr std::int32_t kOwn = 100;
constexpr std::int32_t kOther = 200;
const Point kPoint{50, 50};

// One window-list entry; a field left as none is missing from the entry.
PlistValue entry(std::optional<PlistValue> pid, std::optional<PlistValue> number = std::nullopt,
                 std::optional<PlistValue> layer = 0, std::optional<PlistValue> alpha = 1.0,
                 std::optional<PlistValue> bounds = windowBoundsDictionary(Rect(0, 0, 100, 100))) {
    // A key left out and a key with a value of the wrong kind are different cases here: none omits
    // the key, while something like `PlistValue("7")` is stored as given.
    PlistValue::Dictionary info;
    if (pid) info[WindowListKey::ownerPID] = *pid;
    if (number) info[WindowListKey::number] = *number;
    if (layer) info[WindowListKey::layer] = *layer;
    if (alpha) info[WindowListKey::alpha] = *alpha;
    if (bounds) info[WindowListKey::bounds] = *bounds;
    return PlistValue(info);
}

TEST(SafeAXHitTestWindowsTest, DecidesByTheTopmostDecidingWindow) {
    // Spans 200 to 210 on both axes, so a window with these bounds is in the list but not at (50,
    // 50).
    const PlistValue elsewhere = windowBoundsDictionary(Rect(200, 200, 10, 10));
    struct Case {
        const char* name;
        PlistValue::Array windows;
        SafeAXHitTest::WindowNumbers passThrough;
        bool expected;
    };
    // The first entry is the frontmost. Entries are passed over until one decides: with another's
    // window at alpha 0 in front, the own window 7 behind it decides and the result is true. A
    // missing alpha or layer does not make a window skippable, so the same list without alpha
    // gives false. Unreadable or missing bounds do, since such a window cannot be placed at the
    // point.
    const Case cases[] = {
        {"own window", {entry(kOwn, 7)}, {}, true},
        {"own window at any layer and alpha", {entry(kOwn, 7, 25, 0.0)}, {}, true},
        {"own click-through window, another's beneath", {entry(kOwn, 7), entry(kOther, 8)}, {7}, false},
        {"own click-through window alone", {entry(kOwn, 7)}, {7}, false},
        {"own window without a number", {entry(kOwn, std::nullopt)}, {7}, true},
        {"own window with a text for a number", {entry(kOwn, PlistValue("7"))}, {7}, true},
        {"another's visible window above", {entry(kOther, 8), entry(kOwn, 7)}, {}, false},
        {"another's invisible window above", {entry(kOther, 8, 0, 0.0), entry(kOwn, 7)}, {}, true},
        {"another's menu on a higher layer above", {entry(kOther, 8, 101), entry(kOwn, 7)}, {}, true},
        {"another's window without alpha above", {entry(kOther, 8, 0, std::nullopt), entry(kOwn, 7)}, {}, false},
        {"another's window without layer above", {entry(kOther, 8, std::nullopt), entry(kOwn, 7)}, {}, false},
        {"a window without owner above", {entry(std::nullopt, 8), entry(kOwn, 7)}, {}, false},
        {"a window elsewhere above", {entry(kOther, 8, 0, 1.0, elsewhere), entry(kOwn, 7)}, {}, true},
        {"unreadable bounds above", {entry(kOther, 8, 0, 1.0, PlistValue("0 0 100 100")), entry(kOwn, 7)}, {}, true},
        {"missing bounds above", {entry(kOther, 8, 0, 1.0, std::nullopt), entry(kOwn, 7)}, {}, true},
        {"an entry that is not a dictionary", {PlistValue("window"), entry(kOwn, 7)}, {}, true},
        {"no window at the point", {entry(kOwn, 7, 0, 1.0, elsewhere)}, {}, false},
        {"empty list", {}, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeAXHitTest::hasWindow(kOwn, kPoint, c.windows, c.passThrough), c.expected) << c.name;
}

// Unlike `hasWindow`, this lookup does not treat a higher layer as a reason to skip another's
// window, and it names the owner instead of answering for one process.
TEST(SafeAXHitTestWindowsTest, TopmostOwnerLooksAtVisibleWindowsOnly) {
    struct Case {
        const char* name;
        PlistValue::Array windows;
        std::optional<std::int32_t> expected;
    };
    // A visible frontmost window whose owner is missing or not a number ends the search with none.
    // Falling through to `kOwn` behind it would name a process that is not on top.
    const Case cases[] = {
        {"topmost", {entry(kOther, 8), entry(kOwn, 7)}, kOther},
        {"layers do not matter", {entry(kOwn, 7, 101), entry(kOther, 8)}, kOwn},
        {"invisible windows are skipped", {entry(kOther, 8, 0, 0.0), entry(kOwn, 7)}, kOwn},
        {"topmost without owner", {entry(std::nullopt, 8), entry(kOwn, 7)}, std::nullopt},
        {"topmost with a text for its owner", {entry(PlistValue("200"), 8), entry(kOwn, 7)}, std::nullopt},
        {"no bounds are skipped", {entry(kOther, 8, 0, 1.0, std::nullopt), entry(kOwn, 7)}, kOwn},
        {"nothing at the point", {entry(kOther, 8, 0, 1.0, windowBoundsDictionary(Rect(60, 60, 5, 5)))}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeAXHitTest::topmostOwner(kPoint, c.windows), c.expected) << c.name;
}

// Lightroom's window with a button, and the application's own widget above part of it.
class SafeAXHitTestTest : public testing::PlatformTest {
protected:
    // The window is registered twice because the two simulations are independent: the window
    // server supplies the list that the refusal is decided from, the accessibility tree supplies
    // the element a hit test finds. The button spans x 100 to 300 and y 100 to 150.
    SafeAXHitTestTest() {
        auto app = sim().accessibility().application(kLightroom);
        auto window = app->addChild(AXRole::window);
        window->setFrame(Rect(0, 0, 800, 600));
        button = window->addChild(AXRole::button);
        button->setFrame(Rect(100, 100, 200, 50));
        sim().windowServer().addWindow(SimulatedWindow{0, kLightroom, "Lightroom", 0, Rect(0, 0, 800, 600), 1.0, true, ""});
        lightroom = sim().accessibility().createApplication(kLightroom);
    }
    // The default frame spans x 90 to 190 and y 90 to 130, so it covers only the left part of the
    // button: (120, 110) is in both, (250, 120) in the button alone. The returned window number is
    // what `passThroughWindows` reports for a click-through window.
    int addOwnWindow(bool clickThrough, Rect frame = Rect(90, 90, 100, 40), int level = 4) {
        return sim().windowServer().addOwnWindow(OwnWindow{0, frame, level, clickThrough, true, 1.0, "", true, false, 1, ""});
    }
    static constexpr int kLightroom = 900;
    SimulatedAXNode::Ptr button;
    AXElementRef lightroom;
};

TEST_F(SafeAXHitTestTest, RefusesOverTheWidgetWithoutHitTesting) {
    addOwnWindow(false);
    // Filled beforehand, so that a refusal which cleared or replaced the output would be noticed.
    AXElementRef found = sim().accessibility().elementFor(button);
    AXElementRef before = found;
    EXPECT_EQ(SafeAXHitTest::copyElement(lightroom, 120, 110, found), kAXErrorCannotComplete);
    EXPECT_EQ(found, before);
    // The error alone could also come from a hit test that failed; the count of zero shows that
    // none was made.
    EXPECT_EQ(sim().accessibility().hitTestCount(), 0);
    EXPECT_TRUE(SafeAXHitTest::isOverOwnWindow(Point{120, 110}, static_cast<std::int32_t>(::getpid()), {}));

    // Outside the widget the hit test runs.
    AXElementRef hit;
    EXPECT_EQ(SafeAXHitTest::copyElement(lightroom, 250, 120, hit), kAXErrorSuccess);
    EXPECT_TRUE(axEqual(hit, sim().accessibility().elementFor(button)));
}

TEST_F(SafeAXHitTestTest, LooksThroughClickThroughPanelsOnTheMainThreadOnly) {
    int panel = addOwnWindow(true);
    // With two own windows of which one is click-through, the next check proves that the set is
    // chosen by that flag and does not simply hold every own window.
    addOwnWindow(false, Rect(600, 500, 10, 10));  // another own window, elsewhere, taking the mouse
    EXPECT_EQ(SafeAXHitTest::passThroughWindows(), SafeAXHitTest::WindowNumbers{panel});

    AXElementRef hit;
    EXPECT_EQ(SafeAXHitTest::copyElement(lightroom, 120, 110, hit), kAXErrorSuccess);
    EXPECT_TRUE(axEqual(hit, sim().accessibility().elementFor(button)));

    // Starts as success, the opposite of the expected result, so a worker that never stored its
    // answer fails the test.
    AXError fromWorker = kAXErrorSuccess;
    // Taken before the worker starts, since the call above already ran a hit test.
    const int hitTests = sim().accessibility().hitTestCount();
    std::thread worker([&] {
        AXElementRef found;
        fromWorker = SafeAXHitTest::copyElement(lightroom, 120, 110, found);
    });
    // Joining comes before `fromWorker` is read: it orders the worker's write before the checks
    // below.
    worker.join();
    // Off the main thread every own window counts, the click-through panel too: refused unasked.
    EXPECT_EQ(fromWorker, kAXErrorCannotComplete);
    EXPECT_EQ(sim().accessibility().hitTestCount(), hitTests);
    EXPECT_EQ(SafeAXHitTest::passThroughWindows(), SafeAXHitTest::WindowNumbers{panel});
    // The system-wide hit test passes over it too.
    AXElementRef systemHit;
    EXPECT_EQ(sim().accessibility().createSystemWide()->copyElementAtPosition(120, 110, systemHit), kAXErrorSuccess);
    EXPECT_TRUE(axEqual(systemHit, sim().accessibility().elementFor(button)));
}

TEST_F(SafeAXHitTestTest, HitTestsWhenAnotherApplicationCoversTheWidgetOrNothingIsThere) {
    // Level 0 puts the widget on the same layer as the other application's window, which can then
    // cover it; the default level 4 would not allow that arrangement.
    addOwnWindow(false, Rect(90, 90, 100, 40), 0);
    sim().windowServer().addWindow(SimulatedWindow{0, 901, "Other", 0, Rect(80, 80, 200, 200), 1.0, true, ""});
    AXElementRef hit;
    // The other application's window lies above the widget: the test runs (and finds the
    // button of the application asked, as the platform's application hit test does).
    EXPECT_EQ(SafeAXHitTest::copyElement(lightroom, 120, 110, hit), kAXErrorSuccess);
    EXPECT_EQ(sim().accessibility().hitTestCount(), 1);
    // The point is outside the 800 by 600 window. The answer "no value" comes from the hit test
    // itself and not from a refusal, which would be `kAXErrorCannotComplete` and leave the count
    // at 1.
    EXPECT_EQ(SafeAXHitTest::copyElement(lightroom, 1000, 1000, hit), kAXErrorNoValue);
    EXPECT_EQ(sim().accessibility().hitTestCount(), 2);
}

}  // namespace
}  // namespace kestrune
