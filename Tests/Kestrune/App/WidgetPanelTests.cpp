/*
 * Drives the floating widget of a launched shell through a simulated platform and checks its
 * place, look, menus, badges and repainting. A test changes a stored setting, a service or the
 * shared autopilot, or plays a pointer or menu action, and then lets the simulation settle or
 * advances its clock before it reads the result. Results are read from the simulated panel, from
 * the Qt window that follows it, from the view inside and from the stored settings. Saved
 * positions depend on a short timer, so those tests count simulated seconds exactly. The last test
 * needs no shell and checks a hosting view by itself.
 */
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Setup/PluginStatusMenu.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/App/LaunchedShellTest.hpp"
#include "Kestrune/Interface/PanelDragHandle.hpp"
#include "Kestrune/App/QuickPanelView.hpp"
#include "Kestrune/Interface/QuietHostingView.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using ::testing::ElementsAre;
using Level = FirstRunGuidance::Level;
using Issue = ConnectionSnapshot::Issue;

class WidgetPanelTest : public testing::LaunchedShellTest {
protected:
    WidgetPanelController& widget() { return delegate->widgetPanel(); }
    // The simulated panel, whose y coordinate grows upwards. The Qt window that follows it is
    // floatingPanel(), whose y coordinate grows downwards.
    Panel& panel() { return *widget().panel(); }
    QuickPanelView& view() { return *widget().rootView(); }
    // One key is enough to count as stored, so a false result means that neither was written.
    bool stored() { return defaults().contains("panelX") || defaults().contains("panelY"); }
    void forgetPosition() {
        // The wait is longer than the quarter second a save takes to start. A save still pending
        // would otherwise write the keys again after they are removed.
        sim().advance(0.3);  // the save of the first placement
        defaults().remove("panelX");
        defaults().remove("panelY");
    }
};

TEST_F(WidgetPanelTest, ThePanelIsASmallNonActivatingFloatingPanelAtLevelFour) {
    EXPECT_EQ(panel().frame().size, (Size{66, 56}));
    const auto& s = panel().settings();
    EXPECT_EQ(s.title, "Kestrune");
    EXPECT_EQ(s.level, 4);
    EXPECT_EQ(s.collectionBehavior, 0x101u);
    EXPECT_TRUE(s.nonactivating);
    EXPECT_TRUE(s.floating);
    EXPECT_FALSE(s.hidesOnDeactivate);
    EXPECT_TRUE(s.becomesKeyOnlyIfNeeded);
    EXPECT_TRUE(s.canBecomeKey);
    EXPECT_FALSE(s.releasedWhenClosed);
    EXPECT_FALSE(s.opaque);
    EXPECT_TRUE(s.movable);
    EXPECT_FALSE(s.movableByWindowBackground);
    // The launch only makes the panel; centerWidget below is what first brings it to the front.
    EXPECT_FALSE(panel().isVisible()) << "created hidden";
    // Default display: visible frame (0, 0, 1512, 945): 24 points inside its right edge, at its middle.
    EXPECT_EQ(panel().frame().origin, (Point{1512 - 66 - 24, 472.5}));

    // From here on the checks cover the shown state: the entry in the window server's list and the
    // Qt window.
    delegate->centerWidget();
    ASSERT_TRUE(panel().isVisible());
    bool listed = false;
    for (const auto& window : platform().windowServer.ownWindows()) {
        listed |= window.number == panel().windowNumber() && window.title == "Kestrune" && window.level == 4;
    }
    EXPECT_TRUE(listed);
    // The screen is 982 points high, so the distance of the window's top from the screen's top is
    // 982 minus the panel's upper edge.
    auto* floating = widget().floatingPanel();
    EXPECT_TRUE(floating->isVisible());
    // The window follows the panel, in the window system's top-left coordinates.
    EXPECT_EQ(floating->geometry().topLeft(),
              QPoint(static_cast<int>(std::lround(panel().frame().minX())) - 80,
                     static_cast<int>(std::lround(982 - panel().frame().maxY()))));
    // The extra 160 points are split evenly, 80 on each side, which is why the window's left edge
    // lies 80 points left of the panel's.
    EXPECT_EQ(floating->geometry().width(), 66 + 160) << "the panel with room for its status line";
    EXPECT_EQ(floating->property("windowLevel").toInt(), 4);
}

TEST_F(WidgetPanelTest, RestoringUsesBothSavedCoordinatesOrTheFirstLaunchPlace) {
    // The visible frame starts at y 25 here. The first-launch place is then x = 1440 - 66 - 24 =
    // 1350 and y = 25 + 875 / 2 = 462.5, where y is the panel's lower edge.
    sim().windowServer().setScreens({{Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875), 1, Rect(0, 0, 1440, 900)}});
    struct Case {
        std::optional<PlistValue> x, y;
        Point origin;
    };
    // One missing coordinate discards the other as well. Stored values are read leniently: the
    // text "300" gives 300 and true gives 1, while other text, NaN and infinity, as a number or as
    // the text "inf", give 0. Negative and far-off values are kept unchanged.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {1350, 462.5}},
        {PlistValue(100.0), std::nullopt, {1350, 462.5}},
        {std::nullopt, PlistValue(100.0), {1350, 462.5}},
        {PlistValue(100.0), PlistValue(-50.5), {100, -50.5}},
        {PlistValue(5000.0), PlistValue(5000.0), {5000, 5000}},  // as stored, on no screen
        {PlistValue("300"), PlistValue("not a number"), {300, 0}},
        {PlistValue(std::nan("")), PlistValue(std::numeric_limits<double>::infinity()), {0, 0}},
        {PlistValue("inf"), PlistValue(true), {0, 1}},
    };
    // A separate panel keeps the cases away from the widget's own panel. It starts at (7, 7),
    // which is no case's result, so a restore that did nothing would show.
    auto scratch = platform().panels.makePanel(Rect(7, 7, 66, 56), PanelSettings{});
    for (const auto& c : cases) {
        // Both keys are cleared first, or a value from the case before would fill in for an absent
        // one.
        defaults().remove("panelX");
        defaults().remove("panelY");
        if (c.x) defaults().set("panelX", *c.x);
        if (c.y) defaults().set("panelY", *c.y);
        WidgetPanelController::restorePosition(*scratch, Size{66, 56});
        EXPECT_EQ(scratch->frame().origin, c.origin);
    }
    // Without a main screen the panel stays where it was made.
    defaults().remove("panelX");
    // panelY is still stored from the last case. Removing panelX alone is enough to ask for the
    // first-launch place, which cannot be worked out without a screen.
    sim().windowServer().setScreens({});
    scratch->setFrameOrigin(Point{7, 7});
    WidgetPanelController::restorePosition(*scratch, Size{66, 56});
    EXPECT_EQ(scratch->frame().origin, (Point{7, 7}));
    delegate->centerWidget();  // no screen at all: nothing happens
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(WidgetPanelTest, ABurstOfMovesIsSavedOnceAQuarterSecondAfterTheLast) {
    forgetPosition();
    // The moves come at 0, 0.04, 0.08, 0.12 and 0.16 seconds, and the loop ends at 0.20, already
    // 0.04 after the last one.
    for (int i = 1; i <= 5; ++i) {
        panel().setFrameOrigin(Point{100.0 + i, 200});
        sim().advance(0.04);
    }
    EXPECT_FALSE(stored());
    // Now 0.24 seconds after the last move and 0.40 after the first. A timer that did not start
    // over with each move would have saved by now.
    sim().advance(0.2);
    EXPECT_FALSE(stored());
    // This makes 0.30 seconds since the last move, past the quarter second, and the last position,
    // 100 + 5, is the one stored.
    sim().advance(0.06);
    EXPECT_DOUBLE_EQ(defaults().real("panelX"), 105);
    EXPECT_DOUBLE_EQ(defaults().real("panelY"), 200);

    // The save is a default-mode timer: it waits while a menu tracks.
    auto menu = std::make_shared<Menu>();
    sim().menus().open(menu);
    panel().setFrameOrigin(Point{400, 300});
    // Four times the delay passes and the old value stays, because the open menu holds the timer
    // back.
    sim().advance(1);
    EXPECT_DOUBLE_EQ(defaults().real("panelX"), 105);
    sim().menus().close(*menu);
    // The timer is long overdue, so a moment after the menu closes is enough for it to fire.
    sim().advance(0.01);
    EXPECT_DOUBLE_EQ(defaults().real("panelX"), 400);
}

TEST_F(WidgetPanelTest, AHandleDragSavesOnceAtTheReleaseAndStartsNoSaveTimer) {
    delegate->centerWidget();
    // Centring moves the panel and so leads to a save of its own, which must be out of the way
    // before the drag is watched.
    forgetPosition();
    auto& pointer = sim().panels();
    Point start = panel().frame().origin;
    // The pointer goes down before the handle is told, so that the drag starts from this point. It
    // grips the panel 10 to the right of and 20 above its origin.
    pointer.mouseDown(Point{start.x + 10, start.y + 20});
    view().handle()->mouseDown();
    EXPECT_TRUE(WidgetDragSession::active());
    EXPECT_FALSE(delegate->tracked().historyObserverReady());
    pointer.mouseDragged(Point{start.x + 40, start.y + 10});
    pointer.mouseDragged(Point{start.x + 70, start.y - 30});
    // Both no timer at all and one that is no longer valid count as no pending save.
    EXPECT_FALSE(widget().positionSaveTimer() && widget().positionSaveTimer()->isValid());
    EXPECT_FALSE(stored());
    // The release ends the session and stores the position at once; no simulated time passes
    // before the values are read.
    pointer.mouseUp();
    EXPECT_FALSE(WidgetDragSession::active());
    // The grip stays under the pointer: the last drag point (70, -30) less the grip (10, 20) gives
    // a move of (60, -50).
    EXPECT_DOUBLE_EQ(defaults().real("panelX"), start.x + 60);
    EXPECT_DOUBLE_EQ(defaults().real("panelY"), start.y - 50);
    EXPECT_EQ(panel().frame().origin, (Point{start.x + 60, start.y - 50}));
}

TEST_F(WidgetPanelTest, ALockedHandleDoesNothingAndSaysSo) {
    auto* handle = view().handle();
    EXPECT_EQ(handle->toolTip().toStdString(), PanelDragHandle::kDragTip);
    EXPECT_EQ(handle->cursor().shape(), Qt::OpenHandCursor);
    defaults().set("widgetPositionLocked", true);
    // The lock reaches the handle and the panel through the changed setting, so the simulation
    // must settle before either is read.
    sim().settle();
    EXPECT_TRUE(handle->isLocked());
    EXPECT_EQ(handle->toolTip().toStdString(), "Position is locked");
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(panel().settings().movable);
    EXPECT_FALSE(panel().settings().movableByWindowBackground);

    // The press lies inside the panel, so only the lock can keep the drag from starting.
    sim().panels().mouseDown(Point{panel().frame().origin.x + 5, panel().frame().origin.y + 5});
    handle->mouseDown();
    EXPECT_FALSE(WidgetDragSession::active());
    EXPECT_FALSE(sim().panels().isDragging());
    sim().panels().mouseUp();

    // Unlocking must bring back both the movable panel and the first tip.
    defaults().set("widgetPositionLocked", false);
    sim().settle();
    EXPECT_TRUE(panel().settings().movable);
    EXPECT_EQ(handle->toolTip().toStdString(), "Drag the panel");
}

TEST_F(WidgetPanelTest, TogglingFlipsTheSettingAndCentringShowsAHiddenWidget) {
    // An absent key reads as not hidden, so the first toggle stores true and the second false.
    EXPECT_FALSE(defaults().contains("widgetHidden"));
    delegate->toggleWidget();
    EXPECT_TRUE(defaults().boolean("widgetHidden"));
    delegate->toggleWidget();
    EXPECT_FALSE(defaults().boolean("widgetHidden"));
    // The third toggle hides the widget again, so that centring has something to undo.
    delegate->toggleWidget();
    delegate->centerWidget();
    EXPECT_FALSE(defaults().boolean("widgetHidden"));
    EXPECT_TRUE(panel().isVisible()) << "ordered front, until the rule runs again";
}

TEST_F(WidgetPanelTest, TheViewShowsItsStatusLineUnderTheWidget) {
    auto& v = view();
    // With no status text the label is hidden and does not just stand empty.
    EXPECT_FALSE(v.statusLabel()->isVisible());
    EXPECT_EQ(v.handle()->geometry().size(), QSize(10, 42));
    EXPECT_TRUE(v.body().contains(v.handle()->geometry()));
    EXPECT_TRUE(v.body().contains(v.copyButton()->geometry()));

    delegate->centerWidget();
    delegate->service().status = "Nothing to copy yet, a long status text";
    delegate->service().isError = true;
    sim().settle();
    ASSERT_TRUE(v.statusLabel()->isVisible());
    EXPECT_EQ(v.statusLabel()->text().toStdString(), "Nothing to copy yet, a long status text");
    // QColor compares its channels at 16 bits, so the expected red is built from fractions.
    // QColor(255, 59, 48) looks the same but would not be equal.
    EXPECT_EQ(v.statusLabel()->palette().color(QPalette::WindowText), QColor::fromRgbF(1.0, 0.231, 0.188));
    // Qt's y grows downwards, so a larger bottom means lower on the screen.
    EXPECT_GT(v.statusLabel()->geometry().bottom(), v.body().bottom()) << "hangs under the widget";
    EXPECT_GT(v.statusLabel()->width(), v.body().width()) << "at its natural width";
    // The error flag stays set; the empty text alone has to hide the line.
    delegate->service().status = "";
    sim().settle();
    EXPECT_FALSE(v.statusLabel()->isVisible());
}

TEST_F(WidgetPanelTest, OnlyAStoredNumberSetsTheBackgroundsTransparency) {
    struct Case {
        const char* name;
        std::optional<PlistValue> stored;
        double opacity;
    };
    // The opacity is 1 less the stored number, so 0.3 gives 0.7, but it stops at 0.3, as the
    // stored 1 shows. Anything that is not a number gives the default of 0.96. Unlike the saved
    // position, a number written as text and a Boolean are not converted.
    const Case cases[] = {
        {"absent", std::nullopt, 0.96},
        {"a real", PlistValue(0.3), 0.7},
        {"an integer", PlistValue(1), 0.3},
        {"a text", PlistValue("x"), 0.96},
        {"a text of a number", PlistValue("0.5"), 0.96},
        {"a Boolean", PlistValue(true), 0.96},
        {"a date", PlistValue(PlistValue::Date::fromUnixSeconds(0.5)), 0.96},
    };
    for (const auto& c : cases) {
        defaults().remove("widgetTransparency");
        if (c.stored) defaults().set("widgetTransparency", *c.stored);
        // The view is refreshed directly, so each case is read without waiting for the change to
        // travel.
        view().refresh();
        EXPECT_DOUBLE_EQ(view().model().backgroundOpacity, c.opacity) << c.name;
    }
}

TEST_F(WidgetPanelTest, ThePluginBadgeOpensTheStatusMenuAndTheGuidanceBadgeTheConnectionPage) {
    auto& autopilot = FirstRunAutopilot::shared();
    auto& v = view();
    delegate->centerWidget();
    EXPECT_FALSE(v.badgeView()->isVisible());

    autopilot.snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    autopilot.guidance = testing::guidanceOf(Level::action, "Kestrune is not answering");
    sim().settle();
    ASSERT_TRUE(v.badgeView()->isVisible());
    EXPECT_EQ(v.badgeView()->size(), QSize(18, 18));
    // The badge sits one point in from the body's top and right edges.
    EXPECT_EQ(v.badgeView()->geometry().topRight(), QPoint(v.body().right() - 1, v.body().top() + 1));
    EXPECT_EQ(v.badgeView()->toolTip().toStdString(), "Kestrune is not answering");
    v.badgeClicked();
    ASSERT_TRUE(PluginStatusMenu::open());
    EXPECT_EQ(sim().menus().popUps().size(), 1u);
    // The status menu is closed before the second half, so it cannot stay open while the other
    // badge is tried.
    sim().menus().close(*PluginStatusMenu::open()->menu());

    std::vector<std::string> posted;
    std::vector<ObserverHandle> observers;
    for (const char* name : {ShellNotifications::kestruneSelectConnection, ShellNotifications::kestruneSettings}) {
        // Delivery on the posting thread means that `posted` is already filled when badgeClicked
        // returns, so it can be checked without settling.
        observers.push_back(platform().notifications.addObserver(
            name, nullptr, DeliveryQueue::postingThread, [&](const Notification& n) { posted.push_back(n.name); }));
    }
    // Only the issue changes and the guidance stays as it was. The issue therefore decides which
    // badge is shown, its size of 15 or 18, and what a click does.
    autopilot.snapshot = testing::snapshotWith(Issue::lightroomClosed);
    sim().settle();
    EXPECT_EQ(v.badgeView()->size(), QSize(15, 15));
    v.badgeClicked();
    // The order counts as well as the names: the connection page is selected first, then the
    // settings are shown.
    EXPECT_THAT(posted, ElementsAre("Kestrune.selectConnection", "Kestrune.showSettings"));
    // The settings view is there to be checked only after the notifications have been worked
    // through.
    sim().settle();
    ASSERT_NE(delegate->settingsController().view(), nullptr);
    EXPECT_EQ(delegate->settingsController().view()->selectedTab(),
              SettingsDestination::current(defaults().boolean("setupCompleted")).tab);
}

TEST_F(WidgetPanelTest, TheWidgetFadesAsTheFadeControllerSays) {
    auto& fade = WidgetEditingFadeController::shared();
    // Without animation the end value is in place as soon as the simulation settles.
    sim().systemSettings().setReduceMotion(true);
    delegate->centerWidget();
    fade.configuration = WidgetEditingFadeConfiguration{true, 2, 0.55};
    fade.faded = true;
    sim().settle();
    EXPECT_DOUBLE_EQ(view().model().groupOpacity, 0.45);
    // Qt keeps a window's opacity in steps of 1/255, so 0.45 may come back as about 0.447. The
    // model's own value above is exact apart from rounding.
    EXPECT_NEAR(widget().floatingPanel()->windowOpacity(), 0.45, 0.01);
    EXPECT_FALSE(widget().panel()->settings().hasShadow) << "the attached widget loses its shadow while faded";
    // The shadow is checked twice, since the panel's setting and the Qt window's property are
    // separate values that must agree.
    EXPECT_FALSE(widget().floatingPanel()->property("hasShadow").toBool());
    fade.faded = false;
    sim().settle();
    EXPECT_NEAR(widget().floatingPanel()->windowOpacity(), 1.0, 0.01);
    EXPECT_TRUE(widget().panel()->settings().hasShadow);
}

TEST_F(WidgetPanelTest, OnlyARightClickOpensTheMenuWhichLocksAndHidesTheWidget) {
    delegate->centerWidget();
    auto* button = view().copyButton();
    const QPointF inside(button->width() / 2.0, button->height() / 2.0);
    // Sends a full click to the middle of the copy button. The press reports the button as held
    // and the release reports none, as Qt does for a real mouse. sendEvent returns only after the
    // event was handled, so the result can be read right away.
    auto click = [&](Qt::MouseButton which) {
        QMouseEvent press(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), which, which, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, button->mapToGlobal(inside), which, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
    };
    auto checked = [](const Menu& menu, const std::string& title) {
        for (const auto& item : menu.items) {
            if (item.title == title) return item.checked;
        }
        // Without this failure a missing item would look like an unchecked one and satisfy
        // EXPECT_FALSE.
        ADD_FAILURE() << title;
        return false;
    };
    click(Qt::LeftButton);
    EXPECT_TRUE(sim().menus().openMenus().empty()) << "a left click reaches the copy button";
    EXPECT_TRUE(TopHintPanel::shared().isShowing()) << "the button was clicked (and refused with a hint)";

    // The same spot on the same button now opens the widget's menu, so the button does not keep
    // right clicks to itself.
    click(Qt::RightButton);
    ASSERT_EQ(sim().menus().openMenus().size(), 1u);
    auto menu = sim().menus().openMenus().front();
    EXPECT_FALSE(checked(*menu, "Lock widget position"));
    ASSERT_TRUE(sim().menus().choose(*menu, "Lock widget position"));
    EXPECT_TRUE(defaults().boolean("widgetPositionLocked"));
    click(Qt::RightButton);
    // The menu is fetched again after the second right click, and its check mark must show the
    // lock just stored.
    menu = sim().menus().openMenus().front();
    EXPECT_TRUE(checked(*menu, "Lock widget position"));
    ASSERT_TRUE(sim().menus().choose(*menu, "Hide widget"));
    // The choice stores the setting, and the panel leaves the screen once the simulation settles.
    sim().settle();
    EXPECT_TRUE(defaults().boolean("widgetHidden"));
    EXPECT_FALSE(panel().isVisible());
}

// Counts the paint events that reach a widget.
class PaintCount final : public QObject {
public:
    // The filter sees only events sent to this one widget. Paints of a child do not count for its
    // parent, so the view and its button can be told apart.
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // Returning false passes the event on, so the widget still paints as usual while it is
        // counted.
        return false;
    }
};

TEST_F(WidgetPanelTest, TheWidgetIsDrawnAgainOnlyWhenWhatItShowsChanged) {
    delegate->centerWidget();
    // The first paints after showing must be over before the counters are installed, or they would
    // be counted as repaints.
    sim().settle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view().isVisible());
    PaintCount viewPaints(view());
    PaintCount buttonPaints(*view().copyButton());
    // Settling carries changes into the view, and processing events then delivers the paints they
    // asked for. Both are needed, in this order, before a count means anything.
    auto drawNow = [&] {
        sim().settle();
        QCoreApplication::processEvents();
    };

    // The services announce a change that leaves everything the widget shows as it was.
    for (int turn = 0; turn < 3; ++turn) {
        // Each turn is drawn by itself, so a repaint in any of the three would show up in the
        // counts.
        delegate->tracked().objectWillChange().send();
        delegate->service().objectWillChange().send();
        FirstRunAutopilot::shared().objectWillChange().send();
        drawNow();
    }
    EXPECT_EQ(viewPaints.count, 0);
    EXPECT_EQ(buttonPaints.count, 0);

    delegate->tracked().busy = true;
    drawNow();
    EXPECT_GT(buttonPaints.count, 0) << "the copy button shows the busy glyph";
    // The view may have been painted along with the busy button, so its count starts again for the
    // status line.
    viewPaints.count = 0;
    delegate->service().status = "Nothing to copy yet";
    drawNow();
    EXPECT_GT(viewPaints.count, 0) << "the status line appears";
}

TEST(QuietHostingViewTest, AccessibilityFindsNothingInIt) {
    // The host takes the label over as its child, as the parent check below shows, so the label is
    // deleted with it and needs no delete here.
    auto* root = new QLabel("A page");
    QuietHostingView host(root);
    host.resize(200, 100);
    host.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&host);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->childCount(), 0);
    // The point lies inside the label, which fills the host, so an ordinary widget would answer
    // with the label here.
    EXPECT_EQ(accessible->childAt(50, 50), nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_EQ(accessible->role(), QAccessible::NoRole);
    EXPECT_EQ(root->parentWidget(), &host);
    EXPECT_EQ(root->geometry(), host.rect());
}

}  // namespace
}  // namespace kestrune
