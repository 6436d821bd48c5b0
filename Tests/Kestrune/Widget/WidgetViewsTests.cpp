// The widget's views: the copy button's model, glyph, style and click, the context menu, and
// pictures of each (with KESTRUNE_RENDER_DIR set, written there as PNG files to look at).

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "LiveSession/LiveSessionViews.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Sync/SyncExclusionsWindow.hpp"
#include "Kestrune/Widget/RecordedEditsController.hpp"
#include "Kestrune/Widget/RecordedEditsView.hpp"
#include "Kestrune/Widget/TrackedEditsButton.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Kestrune/Widget/WidgetContextMenu.hpp"
#include "Support/ViewFit.hpp"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <cstdlib>

namespace kestrune {
namespace {

using EditsService = TrackedEditsService;

void keepWidgetImage(const QImage& image, const std::string& name) {
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
}

// The glyph at 4 pixels per point on a transparent square.
QImage glyph(const WidgetCopyIcon& icon, const std::string& name, bool reduceMotion = false) {
    // 160 pixels at 4 per point make a 40 by 40 point glyph, so the point (33, 13) is found at
    // pixel (132, 52).
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(painter, QRectF(0, 0, 160, 160), Qt::black, reduceMotion);
    painter.end();
    // The saved picture gets a white ground so that black strokes can be seen. The transparent
    // image is the one handed back, because the tests measure alpha, and on white every pixel
    // would be 255.
    QImage shown(image.size(), QImage::Format_ARGB32);
    shown.fill(Qt::white);
    QPainter over(&shown);
    over.drawImage(0, 0, image);
    over.end();
    keepWidgetImage(shown, name);
    return image;
}

// Finds the strongest paint in the area, from 0 for untouched to 255 for opaque. QRect's right and
// bottom are the last pixels inside, hence the <=: a rectangle 4 wide from x 98 ends at 101. An
// empty area gives 0, and the area has to lie within the image.
int maximumAlpha(const QImage& image, const QRect& area) {
    int maximum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) maximum = std::max(maximum, qAlpha(image.pixel(x, y)));
    }
    return maximum;
}

// A service that is not polling, in a given state; the button's inputs are derived from it.
class CopyButtonModelTest : public testing::BundledPlatformTest {
protected:
    std::unique_ptr<EditsService> service(const WidgetVisualState& visual) {
        auto s = std::make_unique<EditsService>();
        s->developModuleAvailable = true;
        s->available = true;
        s->supportsFullSync = true;
        s->count = visual.count;
        s->displayCount = visual.count;
        s->selected = visual.selected;
        s->allSettingsMode = visual.allSettingsMode;
        s->visualState = visual;
        return s;
    }
};

// The rows run in order of precedence, and where several situations hold at once the earlier one
// decides. The silent plug-in also has Develop unavailable, yet it expects the busy look without a
// lock, while Develop unavailable alone gives the lock.
TEST_F(CopyButtonModelTest, WhatTheUserSeesFollowsTheFirstMatchingSituation) {
    struct Case {
        const char* situation;
        WidgetVisualState visual;
        std::function<void(EditsService&)> arrange;
        bool pulse;
        bool busy;
        bool lock;
        std::optional<std::string> text;
        double opacity;
    };
    const WidgetVisualState copyable{3, 7, false, false, true};
    // The opacity follows the final flag of the visual state: the rows built from copyable expect
    // 1.0 and those with false expect 0.38. Dimming and lock are separate, since a count of 0 in
    // the last row is dimmed but not locked.
    const Case cases[] = {
        {"dispatching", copyable, [](EditsService& s) { s.dispatchPending = true; }, false, true, false, std::nullopt, 1.0},
        {"the click pulse", copyable, [](EditsService&) {}, true, true, false, std::nullopt, 1.0},
        {"a silent plug-in", {3, 7, false, false, false}, [](EditsService& s) { s.available = false; s.developModuleAvailable = false; },
         false, true, false, std::nullopt, 0.38},
        {"Develop unavailable", {3, 7, false, false, false}, [](EditsService& s) { s.developModuleAvailable = false; }, false, false, true,
         "7", 0.38},
        {"Auto Sync with photos", {3, 7, true, false, false}, [](EditsService& s) { s.autoSyncActive = true; }, false, false, true,
         "AUTO", 0.38},
        {"one photo", {1, 7, false, true, false}, [](EditsService&) {}, false, false, true, "ALL", 0.38},
        {"copy possible", copyable, [](EditsService&) {}, false, false, false, "7", 1.0},
        {"nothing recorded", {3, 0, false, false, false}, [](EditsService&) {}, false, false, false, "0", 0.38},
    };
    for (const auto& c : cases) {
        // A new service for each row keeps one row's changes out of the next.
        auto s = service(c.visual);
        c.arrange(*s);
        auto model = TrackedEditsButtonModel::make(*s, c.pulse);
        EXPECT_EQ(model.icon.busy, c.busy) << c.situation;
        EXPECT_EQ(model.icon.showsLock(), c.lock) << c.situation;
        EXPECT_EQ(model.icon.text(), c.text) << c.situation;
        EXPECT_DOUBLE_EQ(model.icon.presentationOpacity, c.opacity) << c.situation;
        EXPECT_EQ(model.toolTip, s->help() + "\nShift-click \u2014 without masks.") << c.situation;
        glyph(model.icon, std::string("copy-button-") + c.situation);
    }
}

TEST_F(CopyButtonModelTest, TheAccessibilityLabelSaysTheActionOrWhyNot) {
    // One service is changed step by step, so earlier settings stay on. visualState keeps its
    // first value throughout, which means the changing label has to come from the service's own
    // fields.
    auto s = service({3, 2, false, false, true});
    EXPECT_EQ(TrackedEditsButtonModel::make(*s, false).accessibilityLabel, "Synchronize my edits");
    s->allSettingsMode = true;
    EXPECT_EQ(TrackedEditsButtonModel::make(*s, false).accessibilityLabel, "Sync all settings");
    s->selected = 1;
    EXPECT_EQ(TrackedEditsButtonModel::make(*s, false).accessibilityLabel, EditsService::kSelectPhotosMessage);
    s->selected = 3;
    s->autoSyncActive = true;
    EXPECT_EQ(TrackedEditsButtonModel::make(*s, false).accessibilityLabel, EditsService::kAutoSyncOnMessage);
}

// The count is held between 0 and 99 for display: 100 becomes 99+, and a negative count such as -3
// becomes 0, so no minus sign is drawn.
TEST(WidgetCopyIconTest, TheCountShowsUpTo99AndTheCornerIsCutOutBehindTheLock) {
    const std::pair<std::int64_t, const char*> counts[] = {{7, "7"}, {99, "99"}, {100, "99+"}, {-3, "0"}};
    for (const auto& [count, text] : counts) {
        WidgetCopyIcon icon;
        icon.count = count;
        EXPECT_EQ(icon.text(), text);
        glyph(icon, std::string("copy-glyph-") + text);
    }
    WidgetCopyIcon icon;
    icon.count = 7;
    const QImage open = glyph(icon, "copy-glyph-open");
    icon.singleSelection = true;
    const QImage locked = glyph(icon, "copy-glyph-lock");
    // The front sheet's top right corner (28, 4)…(34, 8) in points lies under the lock's circle: its
    // stroke is cleared there except where the lock itself is drawn.
    const QRect sheetCorner(4 * 33, 4 * 13, 4, 4);
    EXPECT_GT(maximumAlpha(open, sheetCorner), 200) << "the sheet's stroke";
    const QRect besideLock(98, 46, 4, 4);  // the sheet's top edge inside the circle, left of the padlock
    // The open glyph must have paint here first; otherwise the zero expected of the locked one
    // would also hold for an area that is blank in both.
    EXPECT_GT(maximumAlpha(open, besideLock), 0);
    EXPECT_EQ(maximumAlpha(locked, besideLock), 0) << "destination-out";

    // Dimmed: the main layer at 0.38; the lock highlight is not dimmed.
    icon.presentationOpacity = 0.38;
    // Single selection is still set, so the lock is in the picture and dimmed with the rest: the
    // strongest alpha anywhere must be about 97, which is 0.38 of 255.
    const QImage dimmed = glyph(icon, "copy-glyph-dimmed");
    EXPECT_NEAR(maximumAlpha(dimmed, QRect(0, 0, 160, 160)), 0.38 * 255, 3);
    icon.lockEmphasis = 0.5;
    // The rectangle covers the lock, 12 by 14 points from (26, 3). Half an emphasis must lift it
    // more than 10 above the dimmed level, that is past 106.9.
    EXPECT_GT(maximumAlpha(glyph(icon, "copy-glyph-lock-emphasis"), QRect(4 * 26, 4 * 3, 4 * 12, 4 * 14)), 0.38 * 255 + 10);
    EXPECT_EQ(maximumAlpha(glyph(icon, "copy-glyph-lock-emphasis-reduced", true), QRect(4 * 26, 4 * 3, 4 * 12, 4 * 14)), 255)
        << "with reduce motion the highlight is either shown or not";

    WidgetCopyIcon busy;
    busy.busy = true;
    busy.count = 12;
    EXPECT_FALSE(busy.text());
    EXPECT_FALSE(busy.showsLock());
    glyph(busy, "copy-glyph-progress");
    WidgetCopyIcon automatic;
    automatic.autoSyncActive = true;
    EXPECT_EQ(automatic.text(), "AUTO");
    glyph(automatic, "copy-glyph-auto");
    automatic.moduleLocked = true;
    automatic.all = true;
    EXPECT_EQ(automatic.text(), "ALL") << "AUTO only while Develop is there";
}

// The flags are available, pressed and hovered, in that order. Pressed outranks hovered: the
// second row has both and expects 0.13, not the hover value 0.09. Each situation has its own pair
// of values, for example 0.14 and 0.09 for hovering.
TEST(WidgetCopyIconTest, TheButtonBackgroundIsFainterWhenUnavailable) {
    const std::tuple<bool, bool, bool, double> cases[] = {
        {true, true, false, 0.22}, {false, true, true, 0.13}, {true, false, true, 0.14},
        {false, false, true, 0.09}, {true, false, false, 0.055}, {false, false, false, 0.02},
    };
    for (const auto& [available, pressed, hovered, opacity] : cases) {
        EXPECT_DOUBLE_EQ(WidgetPrimaryButtonStyle::fillOpacity(available, pressed, hovered), opacity);
    }
    EXPECT_DOUBLE_EQ(WidgetPrimaryButtonStyle::labelScale(true, false), 0.94);
    EXPECT_DOUBLE_EQ(WidgetPrimaryButtonStyle::labelScale(true, true), 1.0);
}

TEST(CopyButtonClickTest, OptionReversesTheMainActionAndShiftLeavesMasksOut) {
    SimulatedPlatform sim;
    auto& defaults = sim.defaults();
    const double now = 100;
    // Builds a mouse-up with the given keys. Times in the test are seconds and event timestamps
    // nanoseconds, so both sides of the age comparison need this factor.
    auto up = [](std::uint64_t flags, double at) {
        SessionEvent event(SessionEventType::leftMouseUp);
        event.setFlags(flags);
        event.setTimestamp(static_cast<std::uint64_t>(at * 1e9));
        return std::optional<SessionEvent>(event);
    };
    const std::uint64_t option = SessionEventFlags::option;
    const std::uint64_t shift = SessionEventFlags::shift;
    struct Case {
        const char* why;
        PlistValue::Dictionary settings;
        std::optional<SessionEvent> event;
        std::uint64_t live;
        CopyButtonClick click;
    };
    // In the expected click the first flag asks for all settings and the second leaves masks out.
    // Option flips the first flag from whatever the setting gives, so all settings first with
    // Option comes back to false. An event 0.25 s old still supplies the keys, but one 0.3 s old,
    // one from the future, a mouse-down or no event leaves the decision to the live keys.
    const Case cases[] = {
        {"plain", {}, up(0, now), 0, {false, false}},
        {"Option", {}, up(option, now), 0, {true, false}},
        {"Shift", {}, up(shift, now - 0.25), 0, {false, true}},
        {"Option-Shift", {}, up(option | shift, now), 0, {true, true}},
        {"all settings first", {{"widgetPrimaryRecorded", false}}, up(0, now), 0, {true, false}},
        {"all settings first, Option", {{"widgetPrimaryRecorded", false}}, up(option, now), 0, {false, false}},
        {"Option switched off", {{"fullSyncModifierEnabled", false}}, up(option, now), 0, {false, false}},
        {"a late event: the live keys count", {}, up(option, now - 0.3), shift, {false, true}},
        {"no event", {}, std::nullopt, option | shift, {true, true}},
        {"an event from the future", {}, up(option, now + 1), 0, {false, false}},
        {"a mouse-down is no click event", {}, std::optional<SessionEvent>(SessionEvent(SessionEventType::leftMouseDown)), option,
         {true, false}},
    };
    for (const auto& c : cases) {
        // The rows share one defaults store. Both keys are reset first, or the all-settings choice
        // of an earlier row would still be there in the row that switches Option off and turn its
        // expected false into true.
        defaults.setMany({}, {"widgetPrimaryRecorded", "fullSyncModifierEnabled"});
        if (!c.settings.empty()) defaults.setMany(c.settings);
        EXPECT_EQ(CopyButtonClick::decide(c.event, now, defaults, c.live), c.click) << c.why;
    }
}

class CopyButtonTest : public testing::TrackedEditsTest {
protected:
    CopyButtonTest() { noExclusions(); }
    // Sends a press and a release straight to the button at its centre, so the handlers have run
    // when this returns. Both carry the same modifiers, and the release reports no button held,
    // because the left one has just gone up.
    void click(TrackedEditsButton& button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF inside(button.width() / 2.0, button.height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, inside, button.mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(&button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, button.mapToGlobal(inside), Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(&button, &release);
    }
};

// The steps depend on each other: the blocked click needs the first copy still in flight, and each
// later copy needs the one before it to be over, which is why the clock is advanced between them.
TEST_F(CopyButtonTest, AClickCopiesOrShowsWhyNotForThreeSeconds) {
    analytics.run();
    TrackedEditsButton button(tracked(), SyncClickFeedback::shared());
    button.resize(44, 44);
    click(button, Qt::ShiftModifier);
    // The final 1 is what Shift adds: the plain copy near the end of the test sends sync|0|0|0.
    EXPECT_EQ(requestedCommand(), "sync|0|0|0|1") << "Shift: without masks";
    sim().settle();
    EXPECT_TRUE(button.model().icon.busy) << "busy while the request is in flight";
    click(button);
    EXPECT_EQ(hint(), EditsService::kWaitMessage);
    using Record = testing::AnalyticsBench::Milestone;
    EXPECT_EQ(analytics.queued({AnalyticsName::syncAttempted}).back(),
              (Record{AnalyticsName::syncAttempted, AnalyticsAction::recordedSync, AnalyticsOutcome::blocked}));
    sim().advance(3.1);
    EXPECT_EQ(hint(), "");
    EXPECT_FALSE(button.model().icon.busy);
    click(button, Qt::AltModifier);
    EXPECT_EQ(requestedCommand(), "syncAll|0|0|0") << "Option: all settings";
    sim().advance(1);
    // A keyboard press takes the live modifiers.
    button.setFocus();
    // Only the press is sent, so the copy has to start on key down and not on release.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&button, &space);
    EXPECT_EQ(requestedCommand(), "sync|0|0|0");
    sim().settle();
    EXPECT_EQ(button.toolTip().toStdString(), tracked().help() + "\nShift-click \u2014 without masks.");
}

class WidgetMenuTest : public testing::TrackedEditsTest {
protected:
    WidgetMenuTest() { noExclusions(); }
    // Each call builds a new menu from the state of that moment. A menu already built keeps what
    // it showed, so after a change the tests call this again to see the new state.
    std::shared_ptr<WidgetNativeMenu> menu() { return std::make_shared<WidgetNativeMenu>(service, tracked()); }
    // Looks at the top rows and one level of submenu and returns the first row with the title. The
    // result refers into the menu, so the menu has to outlive it. An unknown title fails the test
    // but still returns an empty row, because a reference must be returned.
    static const MenuItem& item(const Menu& menu, const std::string& title) {
        for (const auto& entry : menu.items) {
            if (entry.title == title) return entry;
            if (entry.submenu) {
                for (const auto& inner : entry.submenu->items) {
                    if (inner.title == title) return inner;
                }
            }
        }
        static MenuItem none;
        ADD_FAILURE() << title;
        return none;
    }
    LightroomMenuService service;
};

TEST_F(WidgetMenuTest, EightRowsInTheirOrderWithMoreAsASubmenu) {
    auto native = menu();
    std::vector<std::string> titles;
    for (const auto& entry : native->menu->items) titles.push_back(entry.separator ? "-" : entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Recorded edits\u2026", "Clear recorded edits", "-", "Settings\u2026", "-",
                                                "Lock widget position", "Hide widget", "-", "Edit Exclusions\u2026", "More",
                                                "-", "Quit Kestrune"}));
    // The menu sets enabled itself, row by row. Automatic enabling would decide it anew when the
    // menu opens, so it has to be off here and in the submenu too.
    EXPECT_FALSE(native->menu->autoenablesItems);
    const auto& more = *item(*native->menu, "More").submenu;
    EXPECT_EQ(more.title, "More");
    EXPECT_FALSE(more.autoenablesItems);
    EXPECT_EQ(more.items.size(), 2u);
    EXPECT_EQ(item(*native->menu, "Clear recorded edits").toolTip,
              "Clears the current photo's buffer. Photo settings and Lightroom history are preserved.");
    for (const auto& entry : native->menu->items) {
        if (!entry.separator && !entry.submenu) {
            EXPECT_EQ(entry.action, "performAction:") << entry.title;
        }
        EXPECT_TRUE(entry.keyEquivalent.empty());
    }
    native->performAction(-1);
    native->performAction(99);  // out of range: nothing
}

TEST_F(WidgetMenuTest, ItemsAreEnabledByTheStateOfTheMomentTheMenuOpens) {
    struct Case {
        const char* why;
        std::function<void()> arrange;
        bool clear, exclusions, develop;
    };
    // The three flags are for clearing, exclusions and the two Develop rows under More. They do
    // not move together: a copy in flight turns off the first two but leaves Develop, an AI update
    // leaves only exclusions, and another module takes away only Develop.
    const Case cases[] = {
        {"ready", [] {}, true, true, true},
        {"an AI update waiting", [this] { service.isUpdatingAI = true; }, false, true, false},
        {"no photo", [this] { tracked().currentPhotoIdentity = std::string(); }, false, true, true},
        {"busy", [this] { tracked().busy = true; }, false, false, false},
        {"a copy in flight", [this] { tracked().dispatchPending = true; }, false, false, true},
        {"another module", [this] { tracked().developModuleAvailable = false; }, true, true, false},
    };
    for (const auto& c : cases) {
        sim().advance(0.2);  // the poll puts the plug-in's state back
        // This flag belongs to the menu service and not to the polled state, so it is cleared by
        // hand for the next row.
        service.isUpdatingAI = false;
        c.arrange();
        // Built right after arrange with no time let through, since the next poll would undo what
        // the row set up.
        auto native = menu();
        EXPECT_EQ(item(*native->menu, "Clear recorded edits").enabled, c.clear) << c.why;
        EXPECT_EQ(item(*native->menu, "Edit Exclusions\u2026").enabled, c.exclusions) << c.why;
        EXPECT_EQ(item(*native->menu, "Auto exposure").enabled, c.develop) << c.why;
        EXPECT_EQ(item(*native->menu, "Update AI settings").enabled, c.develop) << c.why;
        EXPECT_TRUE(item(*native->menu, "More").enabled) << c.why;
        EXPECT_TRUE(item(*native->menu, "Recorded edits\u2026").enabled) << c.why;
    }
}

TEST_F(WidgetMenuTest, ActionsReachTheirServices) {
    auto native = menu();
    // The lock writes the opposite of what the menu showed, even when chosen in two menus.
    auto second = menu();
    // Both menus were built with the lock off, so both write on. Flipping the stored value instead
    // would leave the lock off after the second choice.
    item(*native->menu, "Lock widget position").perform();
    item(*second->menu, "Lock widget position").perform();
    EXPECT_TRUE(defaults().boolean("widgetPositionLocked"));
    EXPECT_TRUE(menu()->menu->items[5].checked);
    // Chosen again in a menu opened afterwards: it shows the lock on and takes it off.
    item(*menu()->menu, "Lock widget position").perform();
    EXPECT_FALSE(defaults().boolean("widgetPositionLocked"));
    EXPECT_FALSE(menu()->menu->items[5].checked);

    std::vector<std::string> posted;
    std::vector<ObserverHandle> observers;
    for (const char* name : {"Kestrune.showSettings", "Kestrune.toggleWidget"}) {
        // Delivered on the posting thread, so each name is in the list as soon as perform returns
        // and no settling is needed.
        observers.push_back(platform().notifications.addObserver(name, nullptr, DeliveryQueue::postingThread,
                                                                 [&](const Notification& n) { posted.push_back(n.name); }));
    }
    item(*native->menu, "Settings\u2026").perform();
    item(*native->menu, "Hide widget").perform();
    EXPECT_EQ(posted, (std::vector<std::string>{"Kestrune.showSettings", "Kestrune.toggleWidget"}));

    item(*native->menu, "Auto exposure").perform();
    EXPECT_EQ(read("Kestrune.command"), "autoExposure\n");
    item(*native->menu, "Recorded edits\u2026").perform();
    EXPECT_TRUE(tracked().recordedListVisibility.requested);
    item(*native->menu, "Edit Exclusions\u2026").perform();
    EXPECT_FALSE(tracked().exclusionsWindow().panel()->isVisible()) << "on a later turn";
    sim().settle();
    EXPECT_TRUE(tracked().exclusionsWindow().panel()->isVisible());
    item(*native->menu, "Quit Kestrune").perform();
    EXPECT_TRUE(sim().session().terminationRequested());
}

// The area is half open: x runs from 0 to just below the width of 146, so 146 itself and negative
// values are outside. The same point under another event misses, so left clicks are not caught by
// this view.
TEST(WidgetMenuViewTest, OnlyARightMouseDownInsideHitsTheMenuView) {
    using Event = WidgetMenuView::Event;
    const Size bounds{146, 74};
    EXPECT_TRUE(WidgetMenuView::hits(Event::rightMouseDown, Point{10, 10}, bounds));
    EXPECT_FALSE(WidgetMenuView::hits(Event::rightMouseDown, Point{146, 10}, bounds));
    EXPECT_FALSE(WidgetMenuView::hits(Event::rightMouseDown, Point{-1, 10}, bounds));
    for (Event other : {Event::leftMouseDown, Event::leftMouseUp, Event::rightMouseUp, Event::other}) {
        EXPECT_FALSE(WidgetMenuView::hits(other, Point{10, 10}, bounds));
    }
}

TEST_F(WidgetMenuTest, PicturesOfTheMenuAndTheRecordedEditsPanel) {
    LiveSessionViews views(sim().mac());
    QWidget host;
    host.resize(100, 60);
    WidgetMenuView view(host);
    view.makeMenu = [this] { return menu(); };
    // The handler is called directly and the point does not go through hits, so it may lie outside
    // the 100 by 60 host.
    view.rightMouseDown(Point{200, 500});
    QMenu* shown = nullptr;
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMenu*>(widget); candidate && candidate->isVisible()) shown = candidate;
    }
    ASSERT_TRUE(shown);
    QStringList titles;
    for (auto* action : shown->actions()) titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles.join("|").toStdString(),
              "Recorded edits\u2026|Clear recorded edits|-|Settings\u2026|-|Lock widget position|Hide widget|-|Edit Exclusions\u2026|More|-|Quit Kestrune");
    testing::expectViewFits(*shown, "widget-menu");
    shown->hide();

    tracked().showRecordedEdits();
    plugin().setRecordedEdits({{"Exposure2012", "Exposure2012", "0.5"},
                               {"PostCropVignetteAmount", "PostCropVignetteAmount", "-12.345678"},
                               {"mask:1", "Mask 1", "changed"}});
    sim().advance(0.2);
    auto* list = tracked().recordedController->view();
    // Ends the test unless there are two sections, because the next lines index them: settings
    // first, masks second.
    ASSERT_EQ(list->content().sections.size(), 2u);
    EXPECT_EQ(list->content().sections[1].rows[0], (RecordedEditsContent::Row{"Mask 1", "Changed"}));
    // The name is split before its capitals and the number is shortened, from -12.345678 to
    // -12.3457.
    EXPECT_EQ(list->content().sections[0].rows[1], (RecordedEditsContent::Row{"Post Crop Vignette Amount", "-12.3457"}));
    // isVisibleTo asks whether the label would show along with the list, so the answer does not
    // depend on the panel's own window being on screen.
    EXPECT_FALSE(list->statusLabel()->isVisibleTo(list));
    QApplication::processEvents();  // the window system lays the new list out
    EXPECT_LE(list->scrollArea()->widget()->width(), list->scrollArea()->viewport()->width()) << "no value is cut off";
    testing::expectViewFits(*list, "recorded-edits-sections");
    // With an empty list the panel swaps over: the status text appears and the scroll area goes,
    // the reverse of the state checked above.
    plugin().setRecordedEdits({});
    sim().advance(0.2);
    EXPECT_TRUE(list->statusLabel()->isVisibleTo(list));
    EXPECT_EQ(list->statusLabel()->text().toStdString(), EditsService::kNothingToCopyMessage);
    EXPECT_FALSE(list->scrollArea()->isVisibleTo(list));
    QApplication::processEvents();
    testing::expectViewFits(*list, "recorded-edits-status");
}

}  // namespace
}  // namespace kestrune
