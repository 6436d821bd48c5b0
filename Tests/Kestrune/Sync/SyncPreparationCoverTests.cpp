/*
 * Checks the cover that lies over Lightroom's main window while a sync is prepared. Pure tests pin
 * its layout, the choice of window to capture and the scaling of the picture; the fixture then
 * runs whole shows on the simulated platform. A show waits for Lightroom to be in front, reads its
 * main window, puts up the panel, with a dimmed picture if capture is permitted and works, and
 * answers true or false about 40 ms later. From then on another activation, the button or the
 * watchdog removes the panel and runs the cancel action, until finishPreparation() or hide() rules
 * that out.
 */
#include "Kestrune/Sync/SyncPreparationCover.hpp"

#include "Support/PlatformTest.hpp"
#include "SessionActivation.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Support/ViewFit.hpp"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <limits>

namespace kestrune {
namespace {

using Layout = SyncPreparationCoverLayout;

TEST(SyncPreparationCoverLayoutTest, CardAndButtonWidths) {
    const std::pair<double, double> cards[] = {{100, 330}, {281.2, 330}, {282, 330}, {282.01, 331}, {290.2, 339}};
    for (const auto& [text, card] : cards) EXPECT_EQ(Layout::cardWidth(text), card) << text;
    const std::pair<double, double> buttons[] = {{60, 90}, {74, 90}, {80, 96}};
    for (const auto& [fitted, button] : buttons) EXPECT_EQ(Layout::buttonWidth(fitted), button) << fitted;
}

TEST(SyncPreparationCoverLayoutTest, FramesLieOverTheWindowInBottomLeftCoordinates) {
    // The two callbacks give the text width and the button's fitted width, in that order. Both
    // stay below their minimum here (190 + 48 and 52 + 16), hence 330 and 90; swapped, 190 would
    // make the button 206 wide.
    auto frames = Layout::compute(Point{100, 60}, Size{1200, 800}, 982.0, [] { return 190.0; }, [] { return 52.0; });
    EXPECT_EQ(frames.panel, Rect(100, 982 - 60 - 800, 1200, 800));
    EXPECT_EQ(frames.content, Rect(0, 0, 1200, 800));
    EXPECT_EQ(frames.card, Rect((1200 - 330) / 2.0, (800 - 140) / 2.0, 330, 140));
    EXPECT_EQ(frames.spinner, Rect((330 - 28) / 2.0, 91, 28, 28));
    EXPECT_EQ(frames.label, Rect(24, 59, 330 - 48, 22));
    EXPECT_EQ(frames.button, Rect((330 - 90) / 2.0, 15, 90, 30));
    // Turning over within the 140-point card gives 140 − 15 − 30 = 95 from the top; the same call
    // works for any parent height.
    EXPECT_EQ(Layout::flipped(frames.button, 140), Rect(120, 95, 90, 30));

    auto noScreens = Layout::compute(Point{100, 60}, Size{1200, 800}, std::nullopt, [] { return 0.0; }, [] { return 0.0; });
    // Without a screen height there is nothing to turn over against, so it counts as 0 and the
    // result goes negative instead of failing.
    EXPECT_EQ(noScreens.panel.origin.y, -60 - 800);
}

TEST(SyncPreparationCoverLayoutTest, ChoosesTheLightroomWindowClosestInSize) {
    // Distance is the width difference plus the height difference. The first two windows match the
    // size exactly and would win with distance 0 if layer and process were not tested first.
    const std::vector<ShareableWindow> windows = {
        {1, 700, 3, Rect(0, 0, 1440, 900), true},   // another layer
        {2, 800, 0, Rect(0, 0, 1440, 900), true},   // another process
        {3, 700, 0, Rect(0, 0, 300, 900), true},    // the right-hand panel
        {4, 700, 0, Rect(0, 0, 1430, 905), true},   // distance 15
        {5, 700, 0, Rect(0, 0, 1450, 895), true},   // distance 15 too: the earlier one wins
        {6, 700, 0, Rect(0, 0, 1400, 800), true},
    };
    auto chosen = SyncPreparationCover::closestWindow(windows, 700, Size{1440, 900});
    ASSERT_TRUE(chosen);
    // Windows 4 and 5 both come to 10 + 5 = 15, so a later window has to be strictly closer to
    // replace an earlier one.
    EXPECT_EQ(chosen->windowID, 4u);
    EXPECT_FALSE(SyncPreparationCover::closestWindow(windows, 900, Size{1440, 900}));
}

TEST(SyncPreparationCoverPictureTest, PreparesTheCaptureAtTheWindowsPixels) {
    // 4 × 2 pixels in the capture's blue, green, red, alpha order; each pixel's red is its index.
    CapturedImage capture{4, 2, {}};
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t pixel[] = {10, 20, static_cast<std::uint8_t>(i), 255};
        capture.bgra.insert(capture.bgra.end(), pixel, pixel + 4);
    }
    // Four pixels across for two points at scale 1 is a whole step of 2, so pixels 0 and 2 of the
    // first row are taken unblended. The red values 0 and 2 prove that no averaging took place.
    QImage half = SyncPreparationCover::preparePicture(capture, Size{2, 1}, 1.0);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixelColor(0, 0), QColor(0, 20, 10)) << "every second pixel of every second row";
    EXPECT_EQ(half.pixelColor(1, 0), QColor(2, 20, 10));
    QImage whole = SyncPreparationCover::preparePicture(capture, Size{2, 1}, 2.0);
    ASSERT_EQ(whole.size(), QSize(4, 2)) << "a display of two pixels a point takes it as it is";
    EXPECT_EQ(whole.pixelColor(3, 1), QColor(7, 20, 10));
    EXPECT_EQ(whole.devicePixelRatio(), 2.0);
    EXPECT_EQ(SyncPreparationCover::preparePicture(capture, Size{3, 1}, 1.0).size(), QSize(3, 1)) << "any other size";

    // A 4 × 2 capture needs 4 × 2 × 4 = 32 bytes. With 20 the picture must come back null rather
    // than be read past its end.
    CapturedImage shortOne{4, 2, std::vector<std::uint8_t>(20, 0)};
    EXPECT_TRUE(SyncPreparationCover::preparePicture(shortOne, Size{2, 1}, 1.0).isNull());
    EXPECT_TRUE(SyncPreparationCover::preparePicture(CapturedImage{}, Size{2, 1}, 1.0).isNull());
}

class SyncPreparationCoverTest : public testing::PlatformTest {
protected:
    SyncPreparationCoverTest() {
        lightroom().install();
        lightroom().start();
        FrontmostTracker::shared();
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedScreenCapture& capture() { return sim().screenCapture(); }
    // Starts a show whose answer and action are recorded under `tag`.
    void show(const std::string& tag) {
        // The actions run after this call has returned, so the tag is captured by value. The
        // cancel action also notes whether the panel still exists; a plain "cancelled" in the
        // expectations therefore proves that the panel went first.
        cover.show(lightroom().pid(), [this, tag] {
            events.push_back(tag + " cancelled" + (cover.panel() ? " (panel still up)" : ""));
        }, [this, tag](bool shown) { events.push_back(tag + (shown ? " shown" : " not shown")); });
    }
    void activate(const SimulatedApplicationPtr& app) { testing::activate(sim(), app); }
    SimulatedApplicationPtr other() { return testing::otherApplication(sim()); }
    static void render(QWidget* widget, const char* name) {
        if (widget) testing::expectViewFits(*widget, name);
    }

    SyncPreparationCover cover;
    std::vector<std::string> events;
};

TEST_F(SyncPreparationCoverTest, CoversLightroomsMainWindowWithoutAPictureWhenNotPermitted) {
    lightroom().setMainWindowFrame(Rect(80, 60, 1200, 800));
    show("a");
    EXPECT_TRUE(events.empty()) << "answers after its 40 ms";
    sim().advance(0.05);
    EXPECT_EQ(events, (std::vector<std::string>{"a shown"}));
    QWidget* panel = cover.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Lightroom's frame and the widget's geometry both count from the top left, so they are equal;
    // the bottom-left layout must have been turned back.
    EXPECT_EQ(panel->geometry(), QRect(80, 60, 1200, 800));
    EXPECT_EQ(panel->property("windowLevel").toInt(), 102);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Kestrune — Preparing Sync");
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel->findChild<QWidget*>("picture"), nullptr);
    EXPECT_EQ(panel->findChild<QWidget*>("dimming"), nullptr);
    // 0.13 × 255 = 33.15, which gives 33 per channel.
    EXPECT_EQ(panel->grab().toImage().pixelColor(5, 5), QColor(33, 33, 33)) << "the plain 0.13 grey";
    EXPECT_EQ(panel->findChild<QLabel*>("label")->text().toStdString(), "Preparing synchronization…");
    auto* card = panel->findChild<QWidget*>("card");
    EXPECT_EQ(card->height(), 140);
    // The text width depends on the font in use, so only the minimum can be fixed.
    EXPECT_GE(card->width(), 330);
    EXPECT_EQ(card->geometry().center(), QRect(0, 0, 1200, 800).center());
    EXPECT_GE(cover.cancelButton()->width(), 90);
    EXPECT_TRUE(capture().captureRequests().empty());
    EXPECT_EQ(capture().queries(), 0);
    EXPECT_EQ(capture().permissionChecks(), 1) << "tested once, never requested";
    render(panel, "cover-without-picture");
}

TEST_F(SyncPreparationCoverTest, WithPermissionItShowsADimmedPictureOfTheClosestWindow) {
    capture().setPermission(true);
    SimulatedWindow palette;
    palette.ownerPID = lightroom().pid();
    palette.bounds = Rect(0, 38, 1440, 880);  // 20 points off: not the closest
    sim().windowServer().addWindow(palette);
    show("a");
    // Longer than the 0.05 s used without a picture, because the window query and the capture come
    // before the answer.
    sim().advance(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"a shown"}));
    auto requests = capture().captureRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].windowID, static_cast<std::uint32_t>(lightroom().mainWindowNumber()));
    // The 1440 × 900 window is captured at two pixels a point and then halved for a panel that
    // needs one.
    EXPECT_EQ(requests[0].configuration.pixelWidth, 2880);
    EXPECT_EQ(requests[0].configuration.pixelHeight, 1800);
    EXPECT_FALSE(requests[0].configuration.showsCursor);
    EXPECT_TRUE(requests[0].configuration.ignoresShadow);
    auto* picture = cover.panel()->findChild<QWidget*>("picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_EQ(picture->property("pictureSize").toSize(), QSize(1440, 900)) << "scaled once to the panel's pixels";
    EXPECT_NE(cover.panel()->findChild<QWidget*>("dimming"), nullptr);
    render(cover.panel(), "cover-with-picture");
}

TEST_F(SyncPreparationCoverTest, CaptureFailuresOnlyDropThePicture) {
    capture().setPermission(true);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The simulator keeps its switches between cases, so each case first undoes the fault of the
    // one before. In another order two faults would overlap and a case would no longer test its
    // own.
    const Case cases[] = {
        {"query error", [&] { capture().setQueryFails(true); }},
        {"capture error", [&] {
             capture().setQueryFails(false);
             capture().setCaptureFails(true);
         }},
        {"macOS 13", [&] {
             capture().setCaptureFails(false);
             capture().setOperatingSystemVersion({13, 6, 0});
         }},
        {"no window of Lightroom listed", [&] {
             capture().setOperatingSystemVersion({14, 0, 0});
             sim().windowServer().removeWindowsOf(lightroom().pid());
         }},
    };
    for (const auto& c : cases) {
        c.arrange();
        events.clear();
        // The cover of the previous case is still up here. The exact list expected below also
        // shows that replacing it does not run its cancel action.
        show("a");
        sim().advance(0.2);
        EXPECT_EQ(events, (std::vector<std::string>{"a shown"})) << c.name;
        ASSERT_NE(cover.panel(), nullptr) << c.name;
        EXPECT_EQ(cover.panel()->findChild<QWidget*>("picture"), nullptr) << c.name;
    }
}

TEST_F(SyncPreparationCoverTest, WaitsUpToOneSecondForLightroomToComeToTheFront) {
    activate(other());
    // Lightroom comes forward at 0.5 s and the answer follows 40 ms later, inside the 0.6 s. The
    // second round's 1.2 s is past the limit of one second, and the 1.5 s advance shows that the
    // late arrival raises nothing.
    lightroom().bringForwardAfter(0.5);
    show("a");
    sim().advance(0.6);
    EXPECT_EQ(events, (std::vector<std::string>{"a shown"}));

    activate(other());
    lightroom().bringForwardAfter(1.2);
    show("b");
    sim().advance(1.5);
    // Another application's activation cancelled the first cover; the second never went up.
    EXPECT_EQ(events, (std::vector<std::string>{"a shown", "a cancelled", "b not shown"}));
    EXPECT_EQ(cover.panel(), nullptr);
}

TEST_F(SyncPreparationCoverTest, AHideOrASecondShowMakesARunningShowGiveUp) {
    activate(other());
    show("a");
    sim().advance(0.1);
    cover.hide();
    // The answer comes within 0.05 s of the hide, so a waiting show notices it at once and does
    // not sit out its full second.
    sim().advance(0.05);
    EXPECT_EQ(events, (std::vector<std::string>{"a not shown"}));

    activate(sim().lightroom().application());
    events.clear();
    show("a");
    // Started before the first show could finish: the first answers false, so each caller gets one
    // answer, and the cover belongs to the second.
    show("b");
    sim().advance(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"a not shown", "b shown"}));
    cover.cancelClicked();
    EXPECT_EQ(events.back(), "b cancelled") << "only the second action is stored";

    // A hide during the final 40 ms: false, and the panel is already gone.
    events.clear();
    show("c");
    sim().advance(0.02);
    // The panel is up before the answer is given, so a hide in between has to both remove it and
    // turn the answer to false. It does not count as a cancel, and no cancel action is recorded.
    ASSERT_NE(cover.panel(), nullptr);
    cover.hide();
    sim().advance(0.05);
    EXPECT_EQ(events, (std::vector<std::string>{"c not shown"}));
}

TEST_F(SyncPreparationCoverTest, NeedsAMainWindowLargerThan100By100AndNoLargerThanTheScreens) {
    struct Case {
        Size size;
        bool shown;
    };
    // Two screens side by side, the second one higher: together 3360 × 1180 points.
    sim().windowServer().setScreens({ScreenInfo{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), std::nullopt, Rect()},
                                     ScreenInfo{Rect(1440, 100, 1920, 1080), Rect(1440, 100, 1920, 1080), std::nullopt, Rect()}});
    // The lower limit is exclusive and the upper one inclusive: 100 fails and 101 passes, 3360 ×
    // 1180 passes and one point more on either side fails. The upper limit is the union of the
    // screens, 1440 + 1920 wide and, with the second reaching from 100 to 1180, 1180 high. Huge
    // and infinite sizes are refused by the same limit.
    const Case cases[] = {{{100, 400}, false},  {{400, 100}, false},        {{101, 101}, true},
                          {{3360, 1180}, true}, {{3361, 1180}, false},      {{3360, 1181}, false},
                          {{2e9, 800}, false},  {{800, 1e300}, false},      {{800, std::numeric_limits<double>::infinity()}, false}};
    for (const auto& c : cases) {
        lightroom().setMainWindowFrame(Rect(0, 38, c.size.width, c.size.height));
        events.clear();
        show("a");
        sim().advance(0.05);
        EXPECT_EQ(events, (std::vector<std::string>{c.shown ? "a shown" : "a not shown"})) << c.size.width << " × " << c.size.height;
        EXPECT_EQ(cover.panel() != nullptr, c.shown);
        // Takes the panel down so that the next case, if refused, is not judged by this one's
        // cover.
        cover.hide();
    }
    // A Lightroom that does not answer costs one 0.25 s time-out, and no cover.
    lightroom().setResponding(false);
    events.clear();
    double before = sim().clock().uptime();
    EXPECT_FALSE(SyncPreparationCover::readMainWindow(lightroom().pid()));
    // The simulated clock moves during the call itself. The narrow tolerance admits one time-out;
    // a second attempt would make it 0.5 s.
    EXPECT_NEAR(sim().clock().uptime() - before, 0.25, 1e-6);
}

TEST_F(SyncPreparationCoverTest, CancelsOnOtherActivationsTheButtonAndTheWatchdog) {
    struct Case {
        const char* name;
        std::function<void()> trigger;
        double after;  // seconds until it has happened (none: it never does)
    };
    // Lightroom's own activation is the one trigger here that must leave the cover up. The
    // watchdog's time is shortened by the 0.05 s already spent on the show: 18 − 0.05 = 17.95 s
    // remain.
    const Case cases[] = {
        {"Lightroom activated", [&] { activate(lightroom().application()); }, -1},
        {"another application", [&] { activate(other()); }, 0},
        {"this application",
         [&] { activate(testing::ownApplication(sim())); }, 0},
        {"a notice without an application", [&] { sim().session().postMalformedActivation(MalformedUserInfo::missingKey); }, 0},
        {"Cancel clicked", [&] { cover.cancelButton()->click(); }, 0},
        {"the watchdog", [] {}, SyncPreparationCover::kWatchdog - 0.05},  // 18 s from putting it up
    };
    for (const auto& c : cases) {
        // The first case leaves its cover up, so each round begins by removing whatever is there.
        cover.hide();
        activate(other());  // a notice that names Lightroom again, whatever the last case left
        activate(lightroom().application());
        events.clear();
        show("a");
        sim().advance(0.05);
        ASSERT_EQ(events, (std::vector<std::string>{"a shown"})) << c.name;
        c.trigger();
        sim().settle();
        if (c.after < 0) {
            sim().advance(1);
            EXPECT_EQ(events.size(), 1u) << c.name << ": nothing happens";
            EXPECT_NE(cover.panel(), nullptr) << c.name;
            continue;
        }
        // The check falls 0.01 s before and 0.01 s after the due time: for the watchdog at 17.99 s
        // and 18.01 s. Triggers without a delay skip the early check.
        sim().advance(c.after - 0.01 > 0 ? c.after - 0.01 : 0);
        if (c.after > 0) {
            EXPECT_EQ(events.size(), 1u) << c.name << " too early";
        }
        sim().advance(0.02);
        EXPECT_EQ(events, (std::vector<std::string>{"a shown", "a cancelled"})) << c.name << ": gone, then the action";
        EXPECT_EQ(cover.panel(), nullptr);
        cover.hide();  // what the action itself may do: harmless
        // Longer than the 18 s watchdog, so one left running by a cancelled cover would show up as
        // a third event.
        sim().advance(20);
        EXPECT_EQ(events.size(), 2u) << c.name << ": the action runs once";
    }
}

TEST_F(SyncPreparationCoverTest, AFinalCoverStaysUntilHidden) {
    show("a");
    sim().advance(0.05);
    // From here the cover can no longer be cancelled: the activation and the 20 s below, past the
    // watchdog, would each have ended an ordinary cover. hide() still removes it and runs no
    // action.
    cover.finishPreparation();
    EXPECT_FALSE(cover.cancelButton()->isEnabled());
    EXPECT_FALSE(cover.isCancellable());
    activate(other());
    sim().advance(20);
    EXPECT_EQ(events, (std::vector<std::string>{"a shown"}));
    ASSERT_NE(cover.panel(), nullptr);
    EXPECT_TRUE(cover.panel()->isVisible());
    cover.hide();
    EXPECT_EQ(cover.panel(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"a shown"}));
}

}  // namespace
}  // namespace kestrune
