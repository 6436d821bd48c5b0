// The simulated Lightroom's window: what it draws of Lightroom's state and how the user's input
// over it reaches the session's event stream. With KESTRUNE_RENDER_DIR set, the drawings are
// written there as PNG files for a person to look at.
#include "LiveSession/AccessibilitySwitch.hpp"
#include "LiveSession/LightroomPicture.hpp"
#include "LiveSession/LightroomWindowInput.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Kestrune/Analytics/ConsentFlowController.hpp"
#include "Kestrune/App/WidgetPanelController.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Settings/KestruneSettingsWindow.hpp"
#include "Kestrune/Sync/SyncExclusionsWindow.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/SessionScreen.hpp"
#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <set>

namespace kestrune {
namespace {

class SimulatedLightroomWindowTest : public testing::PlatformTest {
protected:
    SimulatedLightroomWindowTest() {
        lightroom().install();
        lightroom().start();
        lightroom().setModule("develop");
        window = std::make_unique<SimulatedLightroomWindow>(sim().mac(), sim().runLoop());
        window->show();
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    std::vector<SessionEvent> received() {
        std::vector<SessionEvent> events;
        for (const auto& entry : sim().eventStream().received(lightroom().pid())) events.push_back(entry.event);
        return events;
    }
    // The window's menu item at a path of Lightroom's menu titles as shown.
    QAction* findAction(const std::vector<std::string>& path) const {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text().toStdString() != path.at(0) || !top->menu()) continue;
            for (QAction* item : top->menu()->actions()) {
                if (item->text().section('\t', 0, 0).toStdString() == path.at(1)) return item;
            }
        }
        return nullptr;
    }
    QPoint at(Point screen) const { return window->canvasPoint(screen).toPoint(); }
    QPoint centreOf(const SimulatedAXNode::Ptr& node) const {
        auto frame = node->frame().value();
        return at(Point{frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2});
    }
    void render(const QImage& image, const std::string& name) {
        if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
            image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    }

    std::unique_ptr<SimulatedLightroomWindow> window;
};

TEST_F(SimulatedLightroomWindowTest, KeysAndMouseActionsReachLightroomAsSessionEventsAfterTheTaps) {
    // A tap at the head of the chain remaps W to S: what Lightroom receives is the rewritten key.
    sim().session().setTrusted(true);
    auto tap = platform().eventTaps.createSessionTap(SessionEventType::maskBit(SessionEventType::keyDown) |
                                                         SessionEventType::maskBit(SessionEventType::keyUp),
                                                     [](std::uint32_t, SessionEvent& event) {
                                                         if (event.keyCode() == 13) event.setIntegerField(SessionEventField::keyboardKeycode, 1);
                                                         return TapVerdict::pass;
                                                     });
    ASSERT_TRUE(tap);
    QTest::keyClick(window->canvas(), Qt::Key_W);
    QTest::keyPress(window->canvas(), Qt::Key_Right);
    QTest::keyRelease(window->canvas(), Qt::Key_Right);
    QTest::keyClick(window->canvas(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyPress(window->canvas(), Qt::Key_Shift);
    const QPoint caption = centreOf(lightroom().captionNode("Exposure"));
    QTest::mouseClick(window->canvas(), Qt::LeftButton, Qt::ShiftModifier, caption);
    // Leftwards: the caption lies near the right edge of the test's screen, past which no
    // pointer event arrives.
    QTest::mouseMove(window->canvas(), caption - QPoint(30, 0));

    auto events = received();
    ASSERT_EQ(events.size(), 12u);
    struct Expected {
        std::uint32_t type;
        std::uint16_t keyCode;
        std::uint64_t flags;
    };
    const Expected expected[] = {
        {SessionEventType::keyDown, 1, 0},
        {SessionEventType::keyUp, 1, 0},
        {SessionEventType::keyDown, 124, 0},
        {SessionEventType::keyUp, 124, 0},
        {SessionEventType::flagsChanged, 55, SessionEventFlags::command},  // Qt's Control is Command
        {SessionEventType::keyDown, 6, SessionEventFlags::command},
        {SessionEventType::keyUp, 6, SessionEventFlags::command},
        {SessionEventType::flagsChanged, 55, 0},
        {SessionEventType::flagsChanged, 56, SessionEventFlags::shift},
        {SessionEventType::leftMouseDown, 0, SessionEventFlags::shift},
        {SessionEventType::leftMouseUp, 0, SessionEventFlags::shift},
        {SessionEventType::mouseMoved, 0, SessionEventFlags::shift},  // Shift is still held
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type(), expected[i].type) << i;
        if (SessionEventType::isKey(expected[i].type) || expected[i].type == SessionEventType::flagsChanged) {
            EXPECT_EQ(events[i].keyCode(), expected[i].keyCode) << i;
        }
        EXPECT_EQ(events[i].flags() & SessionEventFlags::modifierKeys, expected[i].flags) << i;
    }
    EXPECT_EQ(events[0].unicodeString(), u"w");
    // The arrow key stepped Lightroom's filmstrip; the click landed on the caption's element.
    EXPECT_EQ(lightroom().develop().index(), 1u);
    const Point click = events[9].location();
    AXElementRef hit;
    ASSERT_EQ(platform().accessibilityElements.createSystemWide()->copyElementAtPosition(float(click.x), float(click.y), hit),
              kAXErrorSuccess);
    EXPECT_EQ(sim().accessibility().nodeFor(hit), lightroom().captionNode("Exposure"));
    EXPECT_LT(events[11].location().x, click.x - 40);
    // The move carries its motion since the click: a correction holding the pointer reads it there.
    EXPECT_DOUBLE_EQ(events[11].doubleField(SessionEventField::deltaX), events[11].location().x - click.x);
    EXPECT_DOUBLE_EQ(events[11].doubleField(SessionEventField::deltaY), events[11].location().y - click.y);
    EXPECT_EQ(events[9].integerField(SessionEventField::clickState), 1);

    // The side strip lists what Lightroom received, newest first.
    auto lines = window->receivedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("mouse moved", 0), 0u) << lines.front();
}

// The pointer leaving the drawing moves, in the session, to where it went: past the side of
// Lightroom's window (the side strip lies beyond it) or above it over the menu bar. Without that
// move the session's pointer would stay over the caption it last crossed.
TEST_F(SimulatedLightroomWindowTest, ThePointerLeavingTheDrawingLeavesLightroomsWindowInTheSession) {
    QWidget* canvas = window->canvas();
    const Rect frame = lightroom().mainWindowFrame();
    const QPoint caption = centreOf(lightroom().captionNode("Exposure"));
    const QPoint exits[] = {QPoint(canvas->width() + 30, caption.y()), QPoint(caption.x(), -10)};
    for (const QPoint& exit : exits) {
        QCursor::setPos(canvas->mapToGlobal(caption));
        QTest::mouseMove(canvas, caption);
        QApplication::processEvents();
        const auto over = platform().windowServer.pointerLocation();
        ASSERT_TRUE(over && frame.contains(*over));
        sim().eventStream().clearRecords();

        QCursor::setPos(canvas->mapToGlobal(exit));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(canvas, &leave);
        const auto pointer = platform().windowServer.pointerLocation();
        ASSERT_TRUE(pointer);
        EXPECT_FALSE(frame.contains(*pointer)) << pointer->x << "," << pointer->y << " for " << exit.x() << "," << exit.y();
        const Point expected = window->screenPoint(QPointF(exit));
        EXPECT_NEAR(pointer->x, expected.x, 1);
        EXPECT_NEAR(pointer->y, expected.y, 1);
        const auto events = received();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().type(), SessionEventType::mouseMoved);
    }
}

TEST_F(SimulatedLightroomWindowTest, TheSameEventsInjectedDirectlyLeaveLightroomInTheSameState) {
    QTest::keyClick(window->canvas(), Qt::Key_Right);
    QTest::keyClick(window->canvas(), Qt::Key_Right);
    QTest::keyClick(window->canvas(), Qt::Key_Left, Qt::ShiftModifier);  // a modified arrow does not step
    const auto throughWindow = received();
    const auto index = lightroom().develop().index();
    EXPECT_EQ(index, 2u);

    lightroom().develop().select(0);
    sim().eventStream().clearRecords();
    for (const auto& event : throughWindow) {
        SessionEvent copy = event;
        copy.setTimestamp(0);
        sim().eventStream().inject(copy);
    }
    EXPECT_EQ(lightroom().develop().index(), index);
    auto direct = received();
    ASSERT_EQ(direct.size(), throughWindow.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        direct[i].setTimestamp(throughWindow[i].timestamp());
        EXPECT_EQ(direct[i], throughWindow[i]) << i;
    }
}

TEST_F(SimulatedLightroomWindowTest, DrawsThePhotoWithItsAdjustmentsAndRepaintsOnlyOnChange) {
    SimulatedAXNode::Ptr imageNode;
    for (const auto& child : lightroom().mainWindowNode()->children()) {
        for (const auto& grandchild : child->children()) {
            if (grandchild->role() == AXRole::image) imageNode = grandchild;
        }
    }
    ASSERT_TRUE(imageNode);
    const Rect area = *imageNode->frame();
    // The picture fills the area's width; its top-left corner lies inside it.
    const double pictureHeight = area.width() * LightroomPicture::kHeight / LightroomPicture::kWidth;
    const QPoint corner = at(Point{area.minX() + 12, area.minY() + (area.height() - pictureHeight) / 2 + 12});
    const QPoint middle = at(Point{area.minX() + area.width() / 2, area.minY() + area.height() * 0.6});
    auto brightness = [](const QImage& drawn, QPoint point) {
        QColor c = drawn.pixelColor(point);
        return c.red() + c.green() + c.blue();
    };

    sim().advance(0.2);
    EXPECT_FALSE(window->refresh()) << "nothing changed";
    const QImage plain = window->drawCanvas();
    render(plain, "lightroom-window-plain");
    EXPECT_NE(plain.pixelColor(corner), QColor(45, 45, 45));

    auto& photo = lightroom().develop().current();
    photo.exposure = 1.5;
    EXPECT_TRUE(window->refresh());
    const QImage brighter = window->drawCanvas();
    EXPECT_GT(brightness(brighter, middle), brightness(plain, middle) + 60);

    photo.exposure = 0;
    photo.temperature = 9500;
    const QImage warm = window->drawCanvas();
    photo.temperature = 3000;
    const QImage cool = window->drawCanvas();
    EXPECT_GT(warm.pixelColor(middle).red() - warm.pixelColor(middle).blue(),
              cool.pixelColor(middle).red() - cool.pixelColor(middle).blue() + 40);

    photo.temperature = 5500;
    photo.angle = 15;
    const QImage straightened = window->drawCanvas();
    render(straightened, "lightroom-window-straightened");
    EXPECT_EQ(straightened.pixelColor(corner), QColor(45, 45, 45)) << "the turned picture leaves the corner";

    // The Develop panel's sliders are drawn where the tree holds them: a changed value redraws.
    sim().advance(0.2);
    lightroom().sliderNode("Exposure")->set(AXAttribute::value, 80.0);
    EXPECT_TRUE(window->refresh());
    EXPECT_FALSE(window->refresh());
}

TEST_F(SimulatedLightroomWindowTest, SideStripFollowsTheSessionAndClosingTheWindowIsReported) {
    EXPECT_FALSE(sim().session().isProcessTrusted());
    auto* trust = window->findChild<QCheckBox*>();
    ASSERT_TRUE(trust);
    // Setup sends the user to System Settings, which the session does not show: the strip points
    // at its switch until the permission is granted.
    auto* hint = window->accessibilityHint();
    ASSERT_TRUE(hint);
    // Where the strip shows an address it was asked to open, if it does.
    auto shownOpened = [&](const std::string& address) {
        for (auto* label : window->findChildren<QLabel*>()) {
            if (label->isVisibleTo(window.get()) && label->text().endsWith(QString::fromStdString(address))) return true;
        }
        return false;
    };
    sim().session().open("https://kestrune.test");
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_FALSE(hint->isVisibleTo(window.get())) << "another address";
    // An address or a file the session was asked to open shows where it leads.
    EXPECT_TRUE(shownOpened("https://kestrune.test"));
    const std::string privacy = "/Applications/Kestrune.app/Contents/Resources/Privacy/Telemetry-en.txt";
    sim().session().open(privacy);
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(shownOpened(privacy));
    EXPECT_FALSE(shownOpened("https://kestrune.test")) << "the last one";
    sim().session().open("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_TRUE(hint->isVisibleTo(window.get()));
    EXPECT_TRUE(shownOpened(privacy)) << "the settings have their own hint";
    EXPECT_TRUE(hint->text().contains("switch above")) << hint->text().toStdString();
    trust->setChecked(true);
    EXPECT_FALSE(hint->isVisibleTo(window.get())) << "granted";
    EXPECT_TRUE(sim().session().isProcessTrusted());
    sim().session().setTrusted(false);
    sim().advance(SimulatedLightroomWindow::kRefreshInterval);
    EXPECT_FALSE(trust->isChecked());

    auto* frontmost = window->findChild<QLabel*>();
    ASSERT_TRUE(frontmost);
    EXPECT_TRUE(frontmost->text().contains(SimulatedLightroom::kName)) << frontmost->text().toStdString();

    int closed = 0;
    window->onClose = [&] { ++closed; };
    window->close();
    EXPECT_EQ(closed, 1);
}

// The permission's switch takes the application's bundle dropped on it, as System Settings' list
// does: marked while the drag is over it, the permission granted by the drop and shown. A drag of
// anything else is refused as it enters, and marks nothing.
TEST_F(SimulatedLightroomWindowTest, ThePermissionsSwitchTakesTheApplicationDroppedOnIt) {
    auto* trust = window->findChild<AccessibilitySwitch*>();
    ASSERT_TRUE(trust);
    const std::filesystem::path own = platform().mainBundle.bundlePath();
    ASSERT_TRUE(SimulatedSession::isOwnBundle(own)) << own;
    const auto other = sim().session().systemRoot() / "Other.app";
    Files::createDirectory(other / "Contents");
    Files::writeAtomically(other / "Contents/Info.plist",
                           PlistValue(PlistValue::Dictionary{{"CFBundleIdentifier", PlistValue("com.example.other")}}).toXml());
    auto offered = [](const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    };
    const QPoint middle = trust->rect().center();
    auto enters = [&](const QMimeData& data) {
        QDragEnterEvent enter(middle, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(trust, &enter);
        return enter.isAccepted();
    };
    const auto web = offered({QUrl("https://kestrune.test/Kestrune.app")});
    const auto another = offered({QUrl::fromLocalFile(QString::fromStdString(other.string()))});
    auto text = std::make_unique<QMimeData>();
    text->setText(QString::fromStdString(own.string()));
    for (const QMimeData* refused : {web.get(), another.get(), text.get()}) {
        EXPECT_FALSE(enters(*refused)) << refused->text().toStdString();
        EXPECT_FALSE(trust->isDropMarked());
    }

    // Among other files, the application's bundle is the one taken.
    const auto application = offered({QUrl::fromLocalFile(QString::fromStdString(other.string())),
                                       QUrl::fromLocalFile(QString::fromStdString(own.string()))});
    ASSERT_TRUE(enters(*application));
    EXPECT_TRUE(trust->isDropMarked());
    EXPECT_FALSE(sim().session().isProcessTrusted()) << "nothing before the drop";
    QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::LinkAction, application.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(trust, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(sim().session().isProcessTrusted());
    EXPECT_TRUE(trust->isChecked());
    EXPECT_FALSE(trust->isDropMarked());
}

TEST_F(SimulatedLightroomWindowTest, TheMenuBarShowsLightroomsMenusInItsLanguageAndChoosingAnItemPressesIt) {
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().restart();
    lightroom().setModule("develop");
    window->refresh();
    const auto crop = lightroom().menus().path("Tools/Crop").value();
    EXPECT_EQ(crop.at(0), "Werkzeuge");
    QAction* action = findAction(crop);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text().section('\t', 1).toStdString(), "R") << "R without Command";
    EXPECT_TRUE(action->shortcut().isEmpty()) << "keys go through the event stream, not Qt shortcuts";
    // A key without a glyph of its own is named.
    auto emojiPath = lightroom().menus().path("Edit/Emoji & Symbols").value();
    emojiPath.at(1) = QString::fromStdString(emojiPath.at(1)).replace("&", "&&").toStdString();  // Qt's mnemonic mark
    QAction* emoji = findAction(emojiPath);
    ASSERT_TRUE(emoji);
    EXPECT_EQ(emoji->text().section('\t', 1).toStdString(), "⌃⌘Space");
    action->trigger();
    ASSERT_FALSE(lightroom().menus().presses().empty());
    EXPECT_EQ(lightroom().menus().presses().back(), crop);
    EXPECT_EQ(lightroom().tool(), "crop");

    // A disabled item is shown disabled, and the bar follows the module.
    const auto sync = lightroom().menus().path(SimulatedLightroom::kSyncSettingsMenuItem).value();
    ASSERT_TRUE(findAction(sync));
    EXPECT_FALSE(findAction(sync)->isEnabled()) << "one photo selected";
    lightroom().setSelectedPhotos(3);
    window->refresh();
    EXPECT_TRUE(findAction(sync)->isEnabled());
    lightroom().setModule("library");
    window->refresh();
    EXPECT_EQ(findAction(crop), nullptr);
}

TEST_F(SimulatedLightroomWindowTest, TheMenusOfALightroomStartedAgainPressItsItems) {
    // The same language and module after the restart: the menus read as before, but their items
    // are new elements.
    window->refresh();
    const auto selectAll = lightroom().menus().path("Edit/Select All").value();
    ASSERT_TRUE(findAction(selectAll));
    lightroom().restart();
    lightroom().setModule("develop");
    window->refresh();
    ASSERT_EQ(lightroom().selectedPhotos(), 1);
    QAction* action = findAction(selectAll);
    ASSERT_TRUE(action);
    action->trigger();
    ASSERT_FALSE(lightroom().menus().presses().empty()) << "the item pressed nothing";
    EXPECT_EQ(lightroom().menus().presses().back(), selectAll);
    EXPECT_EQ(lightroom().selectedPhotos(), 3);
}

// What Qt draws of a menu title (before a tab and its key): a single "&" marks a mnemonic and is
// not drawn, "&&" draws one.
std::string drawnTitle(const QString& text) {
    const std::string raw = text.section('\t', 0, 0).toStdString();
    std::string drawn;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            drawn += raw[i];
        } else if (i + 1 < raw.size() && raw[i + 1] == '&') {
            drawn += '&';
            ++i;
        }
    }
    return drawn;
}

void collectDrawn(const QList<QAction*>& actions, std::set<std::string>& drawn) {
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        drawn.insert(drawnTitle(action->text()));
        if (action->menu()) collectDrawn(action->menu()->actions(), drawn);
    }
}

void collectTitles(const SimulatedAXNode& node, std::set<std::string>& titles) {
    if (node.role() == AXRole::menuBarItem || node.role() == AXRole::menuItem) {
        const auto title = node.storedValue(AXAttribute::title);
        if (title && title->string() && !title->string()->empty()) titles.insert(*title->string());
    }
    for (const auto& child : node.children()) collectTitles(*child, titles);
}

TEST_F(SimulatedLightroomWindowTest, EveryMenuTitleIsDrawnAsLightroomWritesIt) {
    std::set<std::string> drawn;
    collectDrawn(window->menuBar()->actions(), drawn);
    EXPECT_TRUE(drawn.count("Convert to Black & White")) << "the ampersand is drawn, not taken for a mnemonic";
    std::set<std::string> titles;
    collectTitles(*lightroom().menuBarNode(), titles);
    ASSERT_GT(titles.size(), 20u);
    for (const auto& title : titles) EXPECT_TRUE(drawn.count(title)) << title;
}

// While a hold correction pins the pointer, Kestrune is active behind its screen-wide hold panel:
// the strip says so, and that the keys still go to Lightroom; an ordinary activation of Kestrune is
// only named.
TEST_F(SimulatedLightroomWindowTest, TheStripSaysWhenKestruneIsActiveOnlyToHoldThePointer) {
    auto* frontmost = window->findChild<QLabel*>();
    ASSERT_TRUE(frontmost);
    auto strip = [&] {
        sim().advance(SimulatedLightroomWindow::kRefreshInterval);
        return frontmost->text().toStdString();
    };
    EXPECT_EQ(strip(), std::string("Frontmost application: ") + SimulatedLightroom::kName);

    platform().application.activate(true);
    const std::string own = "Frontmost application: " + platform().workspace.currentApplication()->localizedName();
    EXPECT_EQ(strip(), own);

    struct Case {
        const char* name;
        int level;
        bool ignoresMouse;
        bool hold;
    };
    const auto screen = platform().windowServer.mainScreen().value();
    for (const Case& c : {Case{"hold panel", 1000, true, true}, Case{"floating panel", 3, true, false},
                          Case{"panel that takes clicks", 1000, false, false}}) {
        SCOPED_TRACE(c.name);
        PanelSettings settings;
        settings.level = c.level;
        settings.ignoresMouseEvents = c.ignoresMouse;
        auto panel = platform().panels.makePanel(screen.frame, settings);
        panel->orderFrontRegardless();
        const std::string shown = strip();
        EXPECT_EQ(shown.rfind(own, 0), 0u) << shown;
        EXPECT_EQ(shown.find("keys go on to Lightroom") != std::string::npos, c.hold) << shown;
        panel->orderOut();
        EXPECT_EQ(strip(), own);
    }
}

// In every language Lightroom shows, the menu bar's titles are texts that fonts have: the German
// Apple menu, whose title is the Apple logo (a private-use character), reads "Apple".
TEST_F(SimulatedLightroomWindowTest, MenuBarTitlesHaveNoCharacterThatOnlyTheMacsFontsDraw) {
    for (const char* language : {"en", "de", "ru"}) {
        SCOPED_TRACE(language);
        lightroom().setAppleLanguages(std::vector<std::string>{language});
        lightroom().restart();
        lightroom().setModule("develop");
        window->refresh();
        const auto tops = window->menuBar()->actions();
        ASSERT_FALSE(tops.isEmpty());
        EXPECT_EQ(tops.front()->text().toStdString(), "Apple");
        for (QAction* top : tops) {
            for (QChar c : top->text()) {
                EXPECT_NE(c.category(), QChar::Other_PrivateUse) << top->text().toStdString();
            }
        }
        ASSERT_TRUE(tops.front()->menu());
        EXPECT_FALSE(tops.front()->menu()->actions().isEmpty()) << "the Apple menu keeps its items";
    }
}

TEST_F(SimulatedLightroomWindowTest, WheelTurnsOverTheDevelopPanelsScrollThemAsTheSameEventsInjectedDo) {
    lightroom().developLabels().show();
    window->refresh();
    auto caption = lightroom().developLabels().group()->children().front();
    const double top = caption->frame()->minY();
    const Rect rightWindow = *lightroom().rightPanelWindowNode()->frame();
    const QPointF over = window->canvasPoint(Point{rightWindow.midX(), rightWindow.midY()});
    auto turn = [&](int angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(over, window->canvas()->mapToGlobal(over), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->canvas(), &event);
    };
    // Two half notches make one line; a notch with Shift held another; Lightroom gets two events.
    turn(-60, Qt::NoModifier);
    EXPECT_TRUE(received().empty()) << "half a notch is no line yet";
    turn(-60, Qt::NoModifier);
    turn(-120, Qt::ShiftModifier);
    const auto throughWindow = received();
    ASSERT_EQ(throughWindow.size(), 2u);
    for (const auto& event : throughWindow) {
        EXPECT_EQ(event.type(), SessionEventType::scrollWheel);
        EXPECT_EQ(event.integerField(SessionEventField::scrollDeltaAxis1), -1);
        EXPECT_NEAR(event.location().x, rightWindow.midX(), 1);
        EXPECT_NEAR(event.location().y, rightWindow.midY(), 1);
    }
    EXPECT_EQ(throughWindow[0].flags() & SessionEventFlags::modifierKeys, 0u);
    EXPECT_EQ(throughWindow[1].flags() & SessionEventFlags::modifierKeys, SessionEventFlags::shift);
    EXPECT_EQ(caption->frame()->minY(), top - 2 * SimulatedLightroom::kScrollLine);
    EXPECT_TRUE(window->refresh()) << "the scrolled panels are drawn again";

    // The same events injected straight into the session scroll the panels as far.
    lightroom().developLabels().show();
    caption = lightroom().developLabels().group()->children().front();
    ASSERT_EQ(caption->frame()->minY(), top);
    for (const auto& event : throughWindow) sim().eventStream().inject(event);
    EXPECT_EQ(caption->frame()->minY(), top - 2 * SimulatedLightroom::kScrollLine);

    // Turned far down, the wheel brings the Basic panel's sliders, out of sight at first, into view.
    std::optional<Rect> panels;
    for (const auto& child : lightroom().rightPanelWindowNode()->children()) {
        if (child->role() == AXRole::scrollArea) panels = child->frame();
    }
    ASSERT_TRUE(panels);
    auto slider = lightroom().sliderNode("Contrast");
    ASSERT_GT(slider->frame()->minY(), panels->maxY());
    turn(-120 * 100, Qt::NoModifier);
    EXPECT_LE(slider->frame()->maxY(), panels->maxY());
    EXPECT_GE(slider->frame()->minY(), panels->minY());
    window->refresh();
    render(window->drawCanvas(), "lightroom-scrolled");
}

TEST_F(SimulatedLightroomWindowTest, AKeyHeldWithTheWindowSystemsAutoRepeatReachesLightroomAsTheSystemDeliversIt) {
    // X repeats a held key as a release and a press, both marked as repeats; a held modifier may
    // repeat as presses. Lightroom receives one key-down, key-downs marked as repeats, one key-up.
    auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool repeat) {
        QKeyEvent event(type, key, modifiers, QString(key == Qt::Key_W ? "w" : ""), repeat);
        QApplication::sendEvent(window->canvas(), &event);
    };
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, false);
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, true);
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, false);
    send(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, false);
    for (int pair = 0; pair < 3; ++pair) {
        send(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, true);
        send(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, true);
    }
    send(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, false);

    std::vector<std::string> lines;
    for (const auto& event : received()) lines.push_back(SimulatedLightroomWindow::describe(event, false));
    const std::vector<std::string> expected = {
        "modifiers \u21E7",      "modifiers ",           "key down \"w\" (13)",
        "key down \"w\" (13) repeat", "key down \"w\" (13) repeat", "key down \"w\" (13) repeat",
        "key up \"w\" (13)",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SimulatedLightroomWindowTest, ARepeatOfTheWindowSystemThatQtDidNotMarkIsARepeatAllTheSame) {
    // X's repeat pairs (a release and a press at the same time stamp) that Qt saw apart: W (X key
    // 25) held from 100 ms to 1500 ms over the window, then two quick taps of W.
    auto send = [&](QEvent::Type type, std::uint64_t time) {
        QKeyEvent event(type, Qt::Key_W, Qt::NoModifier, 25, 0, 0, "w");
        event.setTimestamp(time);
        QApplication::sendEvent(window->canvas(), &event);
    };
    send(QEvent::KeyPress, 100);
    for (std::uint64_t time : {760, 800, 840}) {
        send(QEvent::KeyRelease, time);
        send(QEvent::KeyPress, time);
    }
    send(QEvent::KeyRelease, 1500);
    sim().advance(KeyRepeatFilter::kReleaseWait);
    send(QEvent::KeyPress, 1700);
    send(QEvent::KeyRelease, 1760);
    // A mouse event delivers a waiting release first.
    QTest::mouseMove(window->canvas(), QPoint(200, 200));
    send(QEvent::KeyPress, 1800);
    send(QEvent::KeyRelease, 1850);
    std::vector<std::string> lines;
    for (const auto& event : received()) {
        if (SessionEventType::isKey(event.type())) lines.push_back(SimulatedLightroomWindow::describe(event, false));
    }
    std::vector<std::string> expected = {
        "key down \"w\" (13)", "key down \"w\" (13) repeat", "key down \"w\" (13) repeat",
        "key down \"w\" (13) repeat", "key up \"w\" (13)", "key down \"w\" (13)", "key up \"w\" (13)",
        "key down \"w\" (13)",
    };
    EXPECT_EQ(lines, expected);
    // The last release waits for what follows, or for the run loop.
    sim().advance(KeyRepeatFilter::kReleaseWait);
    lines.clear();
    for (const auto& event : received()) {
        if (SessionEventType::isKey(event.type())) lines.push_back(SimulatedLightroomWindow::describe(event, false));
    }
    expected.push_back("key up \"w\" (13)");
    EXPECT_EQ(lines, expected);
}

TEST_F(SimulatedLightroomWindowTest, TheApplicationsWindowsLandWhereTheWindowDrawsWhatTheyPointAt) {
    // Wherever the window stands and however large it is, a window placed over a caption of
    // Lightroom's lies over the caption as the canvas draws it, and a point of the window system
    // over the canvas is the session's point the canvas hands to Lightroom there.
    auto caption = lightroom().captionNode("Exposure");
    PanelSettings settings;
    settings.ignoresMouseEvents = true;
    FloatingPanel highlight(platform().panels.makePanel(flippedRect(*caption->frame(), SessionScreen::mainDisplayHeight()),
                                                        settings));
    highlight.setSizing(SessionScreen::Sizing::area);
    for (const QRect& placed : {QRect(0, 0, 1240, 600), QRect(150, 90, 1000, 760), QRect(40, 30, 1720, 950)}) {
        window->setGeometry(placed);
        QApplication::processEvents();
        window->placeSessionScreen();
        const Rect frame = *caption->frame();
        const QPoint topLeft = window->canvas()->mapToGlobal(window->canvasPoint(frame.origin).toPoint());
        const QPoint bottomRight =
            window->canvas()->mapToGlobal(window->canvasPoint(Point{frame.maxX(), frame.maxY()}).toPoint());
        const QRect drawn(topLeft, bottomRight - QPoint(1, 1));
        const QRect shown = highlight.geometry();
        const auto name = ::testing::PrintToString(placed.width()) + "x" + ::testing::PrintToString(placed.height());
        EXPECT_LE(std::abs(shown.left() - drawn.left()), 1) << name;
        EXPECT_LE(std::abs(shown.top() - drawn.top()), 1) << name;
        EXPECT_LE(std::abs(shown.right() - drawn.right()), 1) << name;
        EXPECT_LE(std::abs(shown.bottom() - drawn.bottom()), 1) << name;
        const QPointF inside = window->canvas()->mapToGlobal(QPointF(window->canvasPoint(Point{frame.midX(), frame.midY()})));
        const Point back = flippedPoint(SessionScreen::sessionPoint(inside), SessionScreen::mainDisplayHeight());
        EXPECT_NEAR(back.x, frame.midX(), 0.01) << name;
        EXPECT_NEAR(back.y, frame.midY(), 0.01) << name;
    }
    // Without the window the session's screen is the window system's again.
    window.reset();
    EXPECT_EQ(SessionScreen::mapping(), SessionScreen::Mapping{});
}

TEST_F(SimulatedLightroomWindowTest, TheWidgetsFirstPlaceLiesOverLightroomClearOfTheWindowsCentredOnTheScreen) {
    // The window as it comes up on a display of 1600 × 1000 whose task bar takes 18 at the bottom:
    // the widget's first place (at the right edge of the screen's visible frame) and the windows
    // centred on that frame (settings, consent, sync exclusions) land where the window shows them.
    window->resize(window->fittingSize(QSize(1600, 982)));
    window->move(1, 20);
    QApplication::processEvents();
    window->placeSessionScreen();
    auto widget = platform().panels.makePanel(Rect(0, 0, WidgetPanelController::kWidth, WidgetPanelController::kHeight),
                                              PanelSettings{});
    WidgetPanelController::restorePosition(*widget, Size{WidgetPanelController::kWidth, WidgetPanelController::kHeight});
    const QRect shownWidget = SessionScreen::windowRect(widget->frame());
    const QRect canvas(window->canvas()->mapToGlobal(QPoint(0, 0)), window->canvas()->size());
    EXPECT_TRUE(canvas.contains(shownWidget)) << "the widget at " << shownWidget.x() << ", " << shownWidget.y()
                                              << " beside the drawing " << canvas.x() << ", " << canvas.y() << " "
                                              << canvas.width() << " × " << canvas.height();
    const std::pair<const char*, QSize> centred[] = {
        {"settings", QSize(KestruneSettingsWindow::kContentWidth,
                           KestruneSettingsWindow::kContentHeight + KestruneSettingsWindow::kBandHeight)},
        {"consent", QSize(ConsentFlowController::kWidth, 392)},
        {"sync exclusions", QSize(SyncExclusionsWindow::kWidth, SyncExclusionsWindow::kHeight)},
    };
    for (const auto& [name, size] : centred) {
        const auto place = SessionScreen::centredOnMainScreen(size);
        ASSERT_TRUE(place) << name;
        const QRect shown(*place, size);
        EXPECT_FALSE(shown.intersects(shownWidget)) << name << " window at " << shown.x() << ", " << shown.y() << " "
                                                    << shown.width() << " × " << shown.height() << ", the widget at "
                                                    << shownWidget.x() << ", " << shownWidget.y();
    }
}

TEST(SimulatedLightroomWindowInput, WheelTurnsBecomeWholeLinesAndKeepTheRest) {
    struct Case {
        std::vector<int> angles;
        std::vector<int> lines;
        int pending;
    };
    const Case cases[] = {
        {{120}, {1}, 0},
        {{-360}, {-3}, 0},
        {{60, 60}, {0, 1}, 0},
        {{-200}, {-1}, -80},
        {{-60, 120}, {0, 0}, 60},     // a turn back first undoes what was pending
        {{15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1}, 0},  // a smooth wheel's small steps
    };
    for (const auto& c : cases) {
        int pending = 0;
        std::vector<int> lines;
        for (int angle : c.angles) lines.push_back(LightroomWindowInput::wheelLines(angle, pending));
        EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.angles);
        EXPECT_EQ(pending, c.pending) << ::testing::PrintToString(c.angles);
    }
    EXPECT_FALSE(LightroomWindowInput::wheel(0, Qt::NoModifier, Point{1, 2}));
}

TEST(SimulatedLightroomWindowText, DescribesEachEventWithHowItCame) {
    SessionEvent typed = SessionEvent::keyboard(13, true);
    typed.setFlags(SessionEventFlags::shift | SessionEventFlags::command);
    typed.setUnicodeString(u"W");
    SessionEvent own = SessionEvent::keyboard(1, false);
    own.setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
    own.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
    SessionEvent click = SessionEvent::mouse(SessionEventType::leftMouseDown, Point{100.4, 200.6});
    click.setFlags(SessionEventFlags::option);
    SessionEvent flags(SessionEventType::flagsChanged);
    flags.setFlags(SessionEventFlags::control);
    const std::pair<std::string, std::string> cases[] = {
        {SimulatedLightroomWindow::describe(typed, false), "key down \u21E7\u2318\"W\" (13)"},
        {SimulatedLightroomWindow::describe(own, true), "key up (1) repeat [posted] [Kestrune]"},
        {SimulatedLightroomWindow::describe(click, false), "mouse down \u2325100,201"},
        {SimulatedLightroomWindow::describe(flags, false), "modifiers \u2303"},
    };
    for (const auto& [described, expected] : cases) EXPECT_EQ(described, expected);
}

}  // namespace
}  // namespace kestrune
