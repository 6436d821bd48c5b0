// The built application on a virtual X display of 1600 × 1000 with a window manager, a tray host
// and a compositing manager, driven through X as a person drives it, with the keyboard's
// auto-repeat on: a hold of W over the photo and a move of the mouse make one hold (one press and
// one release of the correction) and brighten the photo; a held arrow key reaches Lightroom as one
// key-down, repeats and one key-up; the hover highlight lies over the caption it names; with three
// photos selected, a Shift-click on a panel's caption gives the two others the current photo's
// exposure, and after a second hold the widget's copy button gives them the new one (seen in the
// filmstrip's thumbnails); the Plug-in Manager and Synchronize Settings open and close by each of
// their buttons without a crash. That run is made in each language Lightroom comes in (English,
// German, Russian), chosen with the application's --lightroom-language. A second run assigns a shortcut in the settings window's shortcut
// editor as a person does (Option-Command-N for "Filmstrip: next photo", a command the plug-in
// carries out) and presses it over Lightroom's window: the filmstrip moves; a remap reaches
// Lightroom as its target key; Reset Crop (a press of Lightroom's menu item) stands a photo
// straightened by an X hold straight again; the widget's copy of all settings gives another photo
// the exposure, white balance and straighten angle. A third run, on a home still to grant the
// Accessibility permission, opens the permission guide from setup and drags its row onto the side
// strip's switch with the mouse: the permission is granted. Where the test clicks it learns from twins of
// the windows made in this process on the simulated platform (the same layout and fonts). The
// screen is saved in KESTRUNE_RENDER_DIR when that is set. Skips, saying why, only when Xvfb
// cannot be started.
#include "LiveSession/SimulatedLightroomDialog.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "LiveSession/AccessibilitySwitch.hpp"
#include "LiveSession/LivePlatform.hpp"
#include "Kestrune/App/QuickPanelModel.hpp"
#include "Kestrune/App/WidgetPanelController.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/Setup/PermissionHelperPanel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutKeyField.hpp"
#include "Kestrune/ShortcutEditor/ShortcutSearchBox.hpp"
#include "Kestrune/ShortcutEditor/ShortcutToolbarButtons.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"
#include "Platform/Files.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <type_traits>

namespace kestrune {
namespace {

using namespace xvfb;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

// A short connection to the display for what xdotool does not do.
class XConnection {
public:
    explicit XConnection(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {}
    ~XConnection() { xcb_disconnect(connection_); }
    bool ok() const { return xcb_connection_has_error(connection_) == 0; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    // Whether a window manager announced itself on the root window.
    bool hasWindowManager() {
        auto cookie = xcb_get_property(connection_, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
        auto* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        const bool found = reply && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
        return found;
    }
    // Whether a tray host owns the system tray of the first screen.
    bool hasTray() { return owns("_NET_SYSTEM_TRAY_S0"); }
    bool hasCompositor() { return owns("_NET_WM_CM_S0"); }
    // Where a window's own area lies on the screen (without the window manager's frame).
    std::optional<QRect> geometry(std::uint32_t window) {
        auto* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        auto* place = xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0), nullptr);
        std::optional<QRect> found;
        if (size && place) found = QRect(place->dst_x, place->dst_y, size->width, size->height);
        std::free(size);
        std::free(place);
        return found;
    }
    // Keys held down repeat, as on a desktop.
    void autoRepeat(bool on) {
        const std::uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode);
        xcb_flush(connection_);
    }
    bool autoRepeats() {
        auto* reply = xcb_get_keyboard_control_reply(connection_, xcb_get_keyboard_control(connection_), nullptr);
        const bool on = reply && reply->global_auto_repeat == XCB_AUTO_REPEAT_MODE_ON;
        std::free(reply);
        return on;
    }

private:
    bool owns(const char* selection) {
        auto* reply = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom(selection)), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }
    xcb_connection_t* connection_;
};

// The first visible window whose whole name is `name`.
std::optional<std::string> windowNamed(const std::string& name, const std::vector<std::string>& environment) {
    std::string pattern = "^";
    for (char c : name) pattern += std::strchr("()[].*+?", c) ? std::string("\\") + c : std::string(1, c);
    auto found = run({"xdotool", "search", "--onlyvisible", "--name", pattern + "$"}, environment);
    if (!found || found->empty()) return std::nullopt;
    return found->substr(0, found->find('\n'));
}

// The mean brightness (0-255) of an area of an image.
double brightness(const QImage& image, QRect area) {
    area = area.intersected(image.rect());
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) sum += qGray(image.pixel(x, y));
    }
    const double samples = std::max(1.0, std::ceil(area.width() / 2.0) * std::ceil(area.height() / 2.0));
    return sum / samples;
}

class LiveSessionByHandUnderXvfb : public testing::PlatformTest {
protected:
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 1000;

    // The application's Lightroom window and this process's twin of it, laid out alike.
    std::string window;
    QRect client;
    std::unique_ptr<SimulatedLightroomWindow> twin;
    std::vector<std::string> environment;
    std::string display;

    std::optional<QRect> geometryOf(const std::string& id) {
        XConnection connection(display);
        if (!connection.ok()) return std::nullopt;
        return connection.geometry(std::uint32_t(std::stoul(id)));
    }

    SimulatedLightroom& lightroom() { return sim().lightroom(); }

    // Where the canvas stands on the screen: below the menu bar, left of the 280-point side strip.
    QRect canvas;
    // The point of the screen where the application's window draws a point of the simulated
    // screen: Lightroom's main window fills the canvas from its top left corner, scaled to fit.
    QPoint onScreen(Point session) {
        const Rect frame = lightroom().mainWindowFrame();
        const double scale = std::min(canvas.width() / frame.width(), canvas.height() / frame.height());
        return canvas.topLeft() + QPoint(int(std::lround((session.x - frame.minX()) * scale)),
                                         int(std::lround((session.y - frame.minY()) * scale)));
    }
    QRect onScreen(const Rect& frame) {
        return QRect(onScreen(frame.origin), onScreen(Point{frame.maxX(), frame.maxY()}) - QPoint(1, 1));
    }
    QPoint centreOf(const Rect& frame) { return onScreen(Point{frame.midX(), frame.midY()}); }
    bool xdo(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return run(arguments, environment).has_value();
    }
    bool click(QPoint at, const std::string& modifiers = "") {
        std::vector<std::string> command = {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())};
        if (!modifiers.empty()) command.insert(command.end(), {"keydown", modifiers});
        command.insert(command.end(), {"click", "1"});
        if (!modifiers.empty()) command.insert(command.end(), {"keyup", modifiers});
        return xdo(command);
    }
    // What the application logged since `mark` (a length of its log).
    std::string loggedSince(std::size_t mark) {
        application.waitFor("\x01never\x01", 0.05);
        return application.errText.substr(std::min(mark, application.errText.size()));
    }
    std::size_t mark() {
        application.waitFor("\x01never\x01", 0.05);
        return application.errText.size();
    }
    // Whether the application still runs (one that ended is reaped here).
    bool alive() {
        int status = 0;
        const pid_t done = ::waitpid(application.pid, &status, WNOHANG);
        if (done == application.pid) application.pid = -1;
        return done == 0;
    }

    // The display; false, saying why, when Xvfb cannot start.
    bool startDisplay(std::string& why) {
        const auto started = startServer(server, std::to_string(kWidth) + "x" + std::to_string(kHeight), why);
        if (!started) return false;
        display = *started;
        environment = applicationEnvironment(display, "running");
        return true;
    }
    // The programs a bare X server needs for the application: a window manager, a tray host for
    // the status item and a compositing manager for translucent panels; each is waited for until
    // it has announced itself on the display. Keys auto-repeat. The window manager's mouse does
    // what a Mac's does: a click focuses and raises, a drag of the title bar moves; it keeps no
    // binding of its own for a click with Alt, which the application takes as Option.
    void startDesktop() {
        ASSERT_TRUE(run({"xdotool", "version"}, environment)) << "xdotool cannot run (scripts/install-deps installs it)";
        x = std::make_unique<XConnection>(display);
        ASSERT_TRUE(x->ok());
        desktopFolder = std::make_unique<testing::TemporaryFolder>("kestrune-by-hand-desktop");
        const fs::path configuration = desktopFolder->path() / "openbox.xml";
        std::ofstream(configuration)
            << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><mouse>"
               "<context name=\"Client\"><mousebind button=\"Left\" action=\"Press\"><action name=\"Focus\"/>"
               "<action name=\"Raise\"/></mousebind></context>"
               "<context name=\"Titlebar\"><mousebind button=\"Left\" action=\"Press\"><action name=\"Focus\"/>"
               "<action name=\"Raise\"/></mousebind><mousebind button=\"Left\" action=\"Drag\"><action name=\"Move\"/>"
               "</mousebind></context></mouse></openbox_config>\n";
        ASSERT_TRUE(spawn(windowManager, {"openbox", "--config-file", configuration.string()}, environment))
            << "openbox cannot run (scripts/install-deps installs it)";
        ASSERT_TRUE(spawn(tray, {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"},
                          environment))
            << "trayer cannot run (scripts/install-deps installs it)";
        ASSERT_TRUE(spawn(compositor, {"xcompmgr"}, environment)) << "xcompmgr cannot run (scripts/install-deps installs it)";
        ASSERT_TRUE(waitUntil(20, [&] { return x->hasWindowManager() && x->hasTray() && x->hasCompositor(); }))
            << "window manager " << x->hasWindowManager() << ", tray " << x->hasTray() << ", compositor " << x->hasCompositor();
        x->autoRepeat(true);
        ASSERT_TRUE(x->autoRepeats());
    }
    // A home of a user who set Kestrune up: plug-in installed and enabled, Accessibility granted,
    // the tour and the error-report question done, the exposure correction on; `settings` adds
    // entries to the application's preferences.
    void prepareHome(const std::string& settings) {
        temporary = std::make_unique<testing::TemporaryFolder>("kestrune-by-hand");
        home = temporary->path() / "home";
        library = home / "Library";
        setUpHome(home, kestrune::testing::builtBundle(), LivePlatform::sessionFolder(home),
                  kSetUpUserPreferences + settings);
    }
    // Starts the application and places its Lightroom window; makes this process's twin of it and
    // finds the canvas on the screen, once the window draws the filmstrip.
    void launch() {
        std::vector<std::string> arguments = {std::string(kestrune::testing::builtBundle()) + "/Contents/MacOS/kestrune",
                                              "--home", home.string()};
        if (background) arguments.push_back("--background");
        if (!language.empty()) arguments.insert(arguments.end(), {"--lightroom-language", language});
        ASSERT_TRUE(spawn(application, arguments, environment));
        ASSERT_TRUE(application.waitFor("launch completed", 60)) << application.errText;
        std::optional<std::string> found;
        ASSERT_TRUE(waitUntil(10, [&] { return (found = windowNamed(SimulatedLightroomWindow::kTitle, environment)).has_value(); }));
        window = *found;
        ASSERT_TRUE(xdo({"windowsize", "--sync", window, "1500", "920"}));
        ASSERT_TRUE(xdo({"windowmove", "--sync", window, "20", "40"}));
        ASSERT_TRUE(xdo({"windowactivate", "--sync", window}));
        ASSERT_TRUE(waitUntil(5, [&] {
            auto geometry = geometryOf(window);
            if (geometry) client = *geometry;
            return geometry && geometry->width() == 1500 && geometry->height() == 920;
        }));

        // The twin: the same Lightroom in the same language, laid out in a window of the same size.
        lightroom().install("14.1", SimulatedLightroomStrings::languages());
        if (!language.empty()) lightroom().setAppleLanguages(std::vector<std::string>{language});
        lightroom().start();
        lightroom().setModule("develop");
        lightroom().developLabels().show();
        twin = std::make_unique<SimulatedLightroomWindow>(sim().mac(), sim().runLoop());
        twin->resize(client.size());
        twin->show();
        QApplication::processEvents();

        // The canvas: the first dark row below the window's light menu bar.
        QImage screen;
        ASSERT_TRUE(waitUntil(10, [&] {
            screen = grabScreen(display);
            for (int y = client.top(); y < client.top() + 100; ++y) {
                if (qGray(screen.pixel(client.left() + 3, y)) < 80) {
                    canvas = QRect(client.left(), y, client.width() - 280, client.bottom() + 1 - y);
                    return true;
                }
            }
            return false;
        })) << "no canvas in the window";

        // The photo is drawn: the first filmstrip cell framed as the current one.
        ASSERT_TRUE(waitUntil(10, [&] { return currentPhotoDrawn(0); })) << "the window shows no filmstrip where its twin draws it";
        save(grabScreen(display), "by-hand-" + (language.empty() ? "" : language + "-") + "start.png");
    }
    // The widget's copy button on the screen. The widget is the floating panel titled Kestrune:
    // its body (the drag handle, then the button) is centred in the panel's width, at its top;
    // the status line hangs below it.
    std::optional<QPoint> widgetCopyButton() {
        std::optional<QRect> widget;
        waitUntil(10, [&] {
            auto found = run({"xdotool", "search", "--onlyvisible", "--name", "^Kestrune$"}, environment);
            if (!found) return false;
            std::istringstream ids(*found);
            for (std::string id; std::getline(ids, id);) {
                auto geometry = geometryOf(id);
                if (geometry && geometry->width() >= int(WidgetPanelController::kWidth) &&
                    geometry->height() >= int(WidgetPanelController::kHeight) && geometry->width() < 400 &&
                    geometry->height() < 200) {
                    widget = geometry;
                }
            }
            return widget.has_value();
        });
        if (!widget) return std::nullopt;
        const double inset = QuickPanelModel::kInset;
        const double buttonLeft = inset + QuickPanelModel::kHandleWidth + QuickPanelModel::kSpacing;
        const double buttonRight = WidgetPanelController::kWidth - inset;
        const int bodyLeft = widget->left() + (widget->width() - int(WidgetPanelController::kWidth)) / 2;
        return QPoint(bodyLeft + int((buttonLeft + buttonRight) / 2), widget->top() + int(WidgetPanelController::kHeight / 2));
    }
    // Where the twin's Lightroom shows the photo.
    std::optional<Rect> photoFrame() {
        std::optional<Rect> found;
        std::function<void(const SimulatedAXNode::Ptr&)> walk = [&](const SimulatedAXNode::Ptr& node) {
            for (const auto& child : node->children()) {
                if (child->role() == AXRole::image && child->frame()) found = child->frame();
                walk(child);
            }
        };
        if (auto app = lightroom().applicationNode()) walk(app);
        return found;
    }
    // Whether the filmstrip frames this photo as the current one.
    bool currentPhotoDrawn(std::size_t index) {
        const QRect cell = onScreen(lightroom().filmstrip().cellFrame(index));
        return whitePixels(grabScreen(display), cell.adjusted(-3, -3, 3, 3)) > 20;
    }

    // The language the application is told to start Lightroom in; none: Lightroom's own choice.
    std::string language;
    // Whether the application starts as a login item does, without its settings window.
    bool background = true;
    Child server, windowManager, tray, compositor;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<testing::TemporaryFolder> desktopFolder;
    std::unique_ptr<testing::TemporaryFolder> temporary;
    fs::path home, library;
    Child application;  // ended before the display and the desktop
};

// The same run in each language Lightroom comes in, chosen as a user chooses it.
class LiveSessionByHandInEachLanguage : public LiveSessionByHandUnderXvfb, public ::testing::WithParamInterface<std::string> {
protected:
    LiveSessionByHandInEachLanguage() { language = GetParam(); }
    std::string label(const char* key) { return SimulatedLightroomStrings::label(language, key); }
};

TEST_P(LiveSessionByHandInEachLanguage, HoldsHoverSyncCopyAndLightroomsDialogsWorkWithAutoRepeatOn) {
    std::string why;
    if (!startDisplay(why)) GTEST_SKIP() << why;
    const std::string shot = "by-hand-" + language + "-";
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(prepareHome(""));
    ASSERT_NO_FATAL_FAILURE(launch());
    QImage screen;

    // Hover: the highlight stands over the caption it names, as large as the caption is drawn.
    auto effectsNode = lightroom().developLabels().text("AgCameraRawNamedSettings/SaveNamedDialog/Effects");
    ASSERT_TRUE(effectsNode && effectsNode->frame()) << "the twin shows no Effects caption";
    // The caption's words: where Lightroom draws its ink.
    const auto ink = lightroom().developLabels().ink(effectsNode);
    ASSERT_TRUE(ink);
    const Rect effects = *ink;
    const QRect caption = onScreen(effects);
    // The pointer rests on the caption, moving a little as a hand does.
    std::optional<QRect> highlight;
    int wiggle = 0;
    ASSERT_TRUE(waitUntil(5, [&] {
        const int x = caption.center().x() + (wiggle++ % 2 == 0 ? -2 : 2);
        if (!xdo({"mousemove", "--sync", std::to_string(x), std::to_string(caption.center().y())})) return false;
        auto shown = windowNamed("Parameter highlight", environment);
        if (shown) highlight = geometryOf(*shown);
        return highlight.has_value();
    })) << "no hover highlight over the caption drawn at " << caption.x() << "," << caption.y() << " " << caption.width()
        << "x" << caption.height() << "\n" << loggedSince(0);
    save(grabScreen(display), shot + "hover-highlight.png");
    // Around the caption's words, a few points of margin on each side.
    const auto where = ::testing::PrintToString(std::vector<int>{caption.x(), caption.y(), caption.width(), caption.height()}) +
                       " in " +
                       ::testing::PrintToString(std::vector<int>{highlight->x(), highlight->y(), highlight->width(), highlight->height()});
    const QRect common = highlight->intersected(caption);
    EXPECT_GE(common.width() * common.height(), caption.width() * caption.height() * 6 / 10) << where;
    EXPECT_LE((highlight->center() - caption.center()).manhattanLength(), 10) << where;

    // A hold of W over the photo with the mouse moved to the right: one hold, the photo brighter.
    const std::optional<Rect> photoArea = photoFrame();
    ASSERT_TRUE(photoArea) << "the twin shows no photo";
    const QPoint over = centreOf(*photoArea);
    const QRect sample = onScreen(Rect(photoArea->midX() - 60, photoArea->midY() - 40, 120, 80));
    ASSERT_TRUE(xdo({"mousemove", "--sync", std::to_string(over.x()), std::to_string(over.y())}));
    screen = grabScreen(display);
    const double before = brightness(screen, sample);
    std::size_t since = mark();
    ASSERT_TRUE(xdo({"keydown", "w"}));
    ASSERT_TRUE(application.waitFor("W press admitted", 5)) << loggedSince(since);
    for (int step = 0; step < 12; ++step) {
        ASSERT_TRUE(xdo({"mousemove_relative", "--", "8", "0"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    save(grabScreen(display), shot + "exposure-hold.png");
    ASSERT_TRUE(xdo({"keyup", "w"}));
    ASSERT_TRUE(waitUntil(5, [&] { return count(loggedSince(since), "W release") >= 1; })) << loggedSince(since);
    EXPECT_EQ(count(loggedSince(since), "W press admitted"), 1u) << loggedSince(since);
    EXPECT_EQ(count(loggedSince(since), "W release"), 1u) << loggedSince(since);
    ASSERT_TRUE(waitUntil(5, [&] {
        screen = grabScreen(display);
        return brightness(screen, sample) > before + 5;
    })) << "the photo did not brighten: " << before << " then " << brightness(screen, sample);
    save(screen, shot + "after-hold.png");

    // A key held for a second reaches Lightroom as one key-down, repeats, one key-up.
    since = mark();
    ASSERT_TRUE(xdo({"keydown", "Right"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(xdo({"keyup", "Right"}));
    ASSERT_TRUE(waitUntil(5, [&] { return count(loggedSince(since), "received key up (124)") >= 1; })) << loggedSince(since);
    const std::string held = loggedSince(since);
    EXPECT_EQ(count(held, "received key down (124)\n"), 1u) << held;
    EXPECT_GE(count(held, "received key down (124) repeat"), 3u) << held;
    EXPECT_EQ(count(held, "received key up (124)"), 1u) << held;
    ASSERT_TRUE(xdo({"key", "Home"}));

    // Lightroom's dialogs open and close by each of their buttons; the application lives on.
    struct Closing {
        std::string dialog;
        bool pluginManager;  // opened by its shortcut, else Synchronize Settings from the menu bar
        std::string button;  // as Lightroom titles it
    };
    const Closing closings[] = {
        {label("AgPluginManager/Title"), true, label("AgPluginManager/Done")},
        {label("AgLibrary/Develop/SynchronizeTitle"), false, label("AgAppController/Cancel")},
        {label("AgLibrary/Develop/SynchronizeTitle"), false, label("AgLibrary/Develop/SynchronizeAction")},
    };
    // Three photos selected: a click on the first cell and a Shift-click on the third. A selected
    // cell stands on a lit ground a little wider than the cell.
    ASSERT_TRUE(click(centreOf(lightroom().filmstrip().cellFrame(0))));
    ASSERT_TRUE(click(centreOf(lightroom().filmstrip().cellFrame(2)), "shift"));
    lightroom().setSelectedPhotos(3);
    twin->refresh();
    auto selected = [&](std::size_t index) {
        const QRect cell = onScreen(lightroom().filmstrip().cellFrame(index));
        return brightness(screen, QRect(cell.left() - 2, cell.top() + 4, 1, cell.height() - 8)) > 70;
    };
    ASSERT_TRUE(waitUntil(10, [&] {
        screen = grabScreen(display);
        return selected(0) && selected(1) && selected(2);
    })) << "the filmstrip shows no selection of three photos";
    save(screen, shot + "three-selected.png");
    // The plug-in reports the selection on its next round, as Lightroom's plug-in does.
    const fs::path exchange = library / "Application Support/Adobe/Lightroom";
    auto readFile = [](const fs::path& file) {
        std::ifstream stream(file);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(waitUntil(10, [&] { return readFile(exchange / "Kestrune.selection") == "3"; }))
        << "the plug-in reports a selection of \"" << readFile(exchange / "Kestrune.selection") << "\"";

    // The filmstrip's thumbnails as drawn (inside the frame of the current one), and the edits the
    // plug-in records for the current photo (its list: one line per edit, tab-separated).
    auto thumbnail = [&](std::size_t index) {
        return onScreen(lightroom().filmstrip().cellFrame(index)).adjusted(4, 4, -4, -4);
    };
    auto others = [&] {
        screen = grabScreen(display);
        return std::vector<double>{brightness(screen, thumbnail(1)), brightness(screen, thumbnail(2))};
    };
    const fs::path recordedList = exchange / "Kestrune.tracked-list";
    auto recordedExposure = [&]() -> std::string {
        std::ifstream file(recordedList);
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("Exposure2012\t", 0) == 0) return line.substr(line.rfind('\t') + 1);
        }
        return "";
    };
    const auto describe = [](const std::vector<double>& values) { return ::testing::PrintToString(values); };

    // A Shift-click on the Basic panel's caption syncs the current photo's settings to the two
    // others: their thumbnails take its brighter exposure.
    const std::vector<double> unsynced = others();
    auto& labels = lightroom().developLabels();
    const auto basicInk = labels.ink(labels.text("AgCameraRawNamedSettings/SaveNamedDialog/Basic"));
    ASSERT_TRUE(basicInk) << "the twin shows no Basic caption";
    since = mark();
    ASSERT_TRUE(click(centreOf(*basicInk), "shift"));
    std::vector<double> synced;
    EXPECT_TRUE(waitUntil(10, [&] {
        synced = others();
        return synced[0] > unsynced[0] + 5 && synced[1] > unsynced[1] + 5;
    })) << "the others stayed as they were: " << describe(unsynced) << " then " << describe(synced) << "\n"
        << loggedSince(since);
    save(screen, shot + "shift-click-synced.png");

    // A second hold, the mouse moved to the left this time: the current photo darker, recorded as
    // the photo's exposure edit; the others keep the synced value.
    ASSERT_TRUE(xdo({"mousemove", "--sync", std::to_string(over.x()), std::to_string(over.y())}));
    screen = grabScreen(display);
    const double lit = brightness(screen, sample);
    const std::string firstValue = recordedExposure();
    since = mark();
    ASSERT_TRUE(xdo({"keydown", "w"}));
    ASSERT_TRUE(waitUntil(5, [&] { return count(loggedSince(since), "W press admitted") >= 1; })) << loggedSince(since);
    for (int step = 0; step < 30; ++step) {
        ASSERT_TRUE(xdo({"mousemove_relative", "--", "-8", "0"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    ASSERT_TRUE(xdo({"keyup", "w"}));
    ASSERT_TRUE(waitUntil(5, [&] { return count(loggedSince(since), "W release") >= 1; })) << loggedSince(since);
    EXPECT_TRUE(waitUntil(5, [&] {
        screen = grabScreen(display);
        return brightness(screen, sample) < lit - 5;
    })) << "the photo did not darken: " << lit << " then " << brightness(screen, sample);
    std::string secondValue;
    EXPECT_TRUE(waitUntil(10, [&] {
        secondValue = recordedExposure();
        return !secondValue.empty() && secondValue != firstValue;
    })) << "the plug-in recorded no new exposure edit: \"" << firstValue << "\" then \"" << secondValue << "\"";
    const std::vector<double> beforeCopy = others();
    save(screen, shot + "second-hold.png");
    EXPECT_NEAR(beforeCopy[0], synced[0], 3) << "the hold changed only the current photo";
    EXPECT_NEAR(beforeCopy[1], synced[1], 3) << "the hold changed only the current photo";

    // The widget's copy button copies the recorded edit to the selection: the others darken too.
    const std::optional<QPoint> copyButton = widgetCopyButton();
    EXPECT_TRUE(copyButton) << "no widget on the screen";
    if (copyButton) {
        const QPoint button = *copyButton;
        since = mark();
        ASSERT_TRUE(click(button));
        std::vector<double> copied;
        EXPECT_TRUE(waitUntil(10, [&] {
            copied = others();
            return copied[0] < beforeCopy[0] - 5 && copied[1] < beforeCopy[1] - 5;
        })) << "the copy changed nothing: " << describe(beforeCopy) << " then " << describe(copied) << " (button clicked at "
            << button.x() << "," << button.y() << ")\n"
            << loggedSince(since);
        save(screen, shot + "widget-copied.png");
    }
    for (const auto& closing : closings) {
        ASSERT_TRUE(xdo({"windowactivate", "--sync", window}));
        if (closing.pluginManager) {
            ASSERT_TRUE(xdo({"key", "ctrl+alt+shift+comma"}));
            lightroom().openPluginManager();
        } else {
            // Settings > Sync Settings… in the window's menu bar, where the twin shows them.
            const auto path = lightroom().menus().path(SimulatedLightroom::kSyncSettingsMenuItem).value();
            QAction* top = nullptr;
            for (QAction* action : twin->menuBar()->actions()) {
                if (action->text().toStdString() == path.at(0)) top = action;
            }
            ASSERT_TRUE(top && top->menu());
            // The menu bar lies between the window's top and the canvas; its titles stand where
            // the twin's do.
            const QRect titleArea = twin->menuBar()->actionGeometry(top);
            const int menuBarMiddle = (client.top() + canvas.top()) / 2;
            ASSERT_TRUE(click(QPoint(client.left() + titleArea.center().x(), menuBarMiddle)));
            // The menu open, the item is chosen by the keyboard: Down steps over the enabled items.
            QAction* item = nullptr;
            int downs = 0;
            for (QAction* action : top->menu()->actions()) {
                if (item) break;
                if (action->isSeparator() || !action->isEnabled()) continue;
                ++downs;
                if (action->text().section('\t', 0, 0).toStdString() == path.at(1)) item = action;
            }
            ASSERT_TRUE(item) << path.at(1) << " is not an enabled item of " << path.at(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            save(grabScreen(display), shot + "menu.png");
            ASSERT_TRUE(xdo({"key", "--delay", "40", "--repeat", std::to_string(downs), "Down"}));
            ASSERT_TRUE(xdo({"key", "Return"}));
            item->trigger();
        }
        std::optional<std::string> dialog;
        ASSERT_TRUE(waitUntil(5, [&] { return (dialog = windowNamed(closing.dialog, environment)).has_value(); }))
            << closing.dialog << " did not open";
        std::optional<QRect> placed;
        ASSERT_TRUE(waitUntil(5, [&] { return (placed = geometryOf(*dialog)).has_value(); }));
        // The twin's dialog at the same size tells where its button is.
        twin->refresh();
        auto shown = twin->dialogs().shown();
        ASSERT_EQ(shown.size(), 1u) << closing.dialog;
        shown.front()->resize(placed->size());
        QApplication::processEvents();
        QPushButton* button = nullptr;
        for (auto* candidate : shown.front()->findChildren<QPushButton*>()) {
            if (candidate->text().toStdString() == closing.button) button = candidate;
        }
        ASSERT_TRUE(button) << closing.button;
        save(grabScreen(display), shot + closing.button + "-open.png");
        // The buttons of the foot stand at the dialog's bottom right corner, whatever its size.
        const QPoint fromCorner = shown.front()->rect().bottomRight() - button->mapTo(shown.front(), button->rect().center());
        const QPoint at = placed->bottomRight() - fromCorner;
        ASSERT_TRUE(click(at));
        EXPECT_TRUE(waitUntil(5, [&] { return !windowNamed(closing.dialog, environment); }))
            << closing.dialog << " stayed after " << closing.button << " clicked at " << at.x() << "," << at.y() << " in "
            << placed->x() << "," << placed->y() << " " << placed->width() << "x" << placed->height();
        // Some time for the window system's activation to come through, then the application still runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(alive()) << closing.button << ": " << application.errText;
        // The twin follows.
        button->click();
        twin->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    save(grabScreen(display), shot + "end.png");

    // Closing the window ends the application cleanly.
    std::optional<int> status;
    for (int attempt = 0; attempt < 30 && !status; ++attempt) {
        ASSERT_TRUE(closeWindow(display, std::uint32_t(std::stoul(window))));
        status = application.wait(1);
    }
    EXPECT_EQ(status, 0) << application.errText;
}

INSTANTIATE_TEST_SUITE_P(LightroomLanguages, LiveSessionByHandInEachLanguage,
                         ::testing::ValuesIn(SimulatedLightroomStrings::languages()),
                         [](const auto& info) { return info.param; });

// The longest run of one row of `image` within `area` whose pixels are all near `colour`, as
// {length, its middle}.
std::pair<int, QPoint> longestRun(const QImage& image, QRect area, QColor colour) {
    area = area.intersected(image.rect());
    std::pair<int, QPoint> best{0, QPoint()};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            const QColor c = x <= area.right() ? image.pixelColor(x, y) : QColor();
            const bool near = x <= area.right() && std::abs(c.red() - colour.red()) < 40 &&
                              std::abs(c.green() - colour.green()) < 40 && std::abs(c.blue() - colour.blue()) < 40;
            if (near) {
                ++run;
                continue;
            }
            if (run > best.first) best = {run, QPoint(x - 1 - run / 2, y)};
            run = 0;
        }
    }
    return best;
}

// Setup asks for the Accessibility permission; its button opens the permission guide, whose drag
// row is dragged with the mouse onto the side strip's Accessibility switch (the session's stand-in
// for System Settings' list) as a person drags it: the switch is marked while the drag is over it,
// and the drop grants the permission, which the session keeps; the guide confirms and goes.
TEST_F(LiveSessionByHandUnderXvfb, DraggingThePermissionGuidesRowOntoTheSideStripsSwitchGrantsThePermission) {
    std::string why;
    if (!startDisplay(why)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(prepareHome(""));
    // The user is still to set up and grant the permission; the settings window opens at start.
    const fs::path preferences = library / "Preferences/com.kestrune.app.plist";
    std::string settings = *Files::readRegularFile(preferences, 1 << 20);
    const std::string completed = "<key>setupCompleted</key><true/>";
    ASSERT_NE(settings.find(completed), std::string::npos);
    settings.erase(settings.find(completed), completed.size());
    ASSERT_TRUE(Files::writeAtomically(preferences, settings));
    const fs::path permission = LivePlatform::sessionFolder(home) / "Library/Application Support/com.apple.TCC/simulated-accessibility";
    fs::remove(permission);
    background = false;
    ASSERT_NO_FATAL_FAILURE(launch());

    // Setup's "Open Accessibility Settings…": the accent-filled button of the settings window.
    std::optional<std::string> settingsWindow;
    ASSERT_TRUE(waitUntil(10, [&] { return (settingsWindow = windowNamed("Kestrune Settings", environment)).has_value(); }));
    ASSERT_TRUE(xdo({"windowactivate", "--sync", *settingsWindow}));
    const QColor accent(0, 122, 255);
    std::pair<int, QPoint> button;
    std::optional<QRect> settingsArea;
    ASSERT_TRUE(waitUntil(10, [&] {
        settingsArea = geometryOf(*settingsWindow);
        if (!settingsArea) return false;
        // Below the tab bar, whose selected tab is accent-filled too but narrow.
        button = longestRun(grabScreen(display), settingsArea->adjusted(0, 80, 0, 0), accent);
        return button.first >= 150;
    })) << "no \"Open Accessibility Settings…\" button in the settings window";
    save(grabScreen(display), "by-hand-permission-setup.png");
    ASSERT_TRUE(click(button.second));

    // The guide: the application's panel of the card's size, titled Kestrune.
    std::optional<QRect> card;
    ASSERT_TRUE(waitUntil(10, [&] {
        for (const auto id : windowsNamed("Kestrune", environment)) {
            auto area = geometryOf(std::to_string(id));
            if (area && area->width() == int(PermissionHelperPanel::kWidth) && area->height() == int(PermissionHelperPanel::kHeight)) {
                card = area;
            }
        }
        return card.has_value();
    })) << "the permission guide did not come up\n" << loggedSince(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    save(grabScreen(display), "by-hand-permission-guide.png");
    // Where its drag row and the side strip's switch are, from twins laid out alike.
    PermissionHelperPanel::Model model;
    PermissionHelperView guideTwin(model);
    const QPoint row = centreOnDisplay(guideTwin.dragRow(), *card);
    const auto switches = twin->findChildren<AccessibilitySwitch*>();
    ASSERT_EQ(switches.size(), 1u);
    const QPoint target = client.topLeft() + switches.front()->mapTo(twin.get(), switches.front()->rect().center());
    const QRect strip(client.right() - 280, client.top(), 280, client.height());
    ASSERT_FALSE(switches.front()->isChecked());

    // Pressed on the row and moved onto the switch: the switch is marked under the drag (its line
    // above the strip's other rows depends on how the lines above it wrap, so the hand looks).
    ASSERT_TRUE(xdo({"mousemove", "--sync", std::to_string(row.x()), std::to_string(row.y())}));
    ASSERT_TRUE(xdo({"mousedown", "1"}));
    const QPoint start(target.x(), target.y() - 24);
    for (int step = 1; step <= 16; ++step) {
        const QPoint at = row + (start - row) * step / 16;
        ASSERT_TRUE(xdo({"mousemove", std::to_string(at.x()), std::to_string(at.y())}));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // The mark's outline runs across the strip, broken only where the dragged icon (48 wide) lies.
    auto markedOnScreen = [&] { return longestRun(grabScreen(display), strip, accent).first >= 80; };
    bool marked = false;
    for (int y = start.y(); y <= target.y() + 24 && !marked; y += 4) {
        ASSERT_TRUE(xdo({"mousemove", std::to_string(target.x()), std::to_string(y)}));
        marked = waitUntil(0.3, markedOnScreen);
    }
    save(grabScreen(display), "by-hand-permission-drag.png");
    EXPECT_TRUE(marked) << "the switch was not marked under the drag";
    ASSERT_TRUE(xdo({"mouseup", "1"}));

    // The permission is granted and kept; the guide confirms and goes.
    EXPECT_TRUE(waitUntil(5, [&] { return Files::readRegularFile(permission, 64) == std::optional<std::string>("granted"); }))
        << loggedSince(0);
    EXPECT_TRUE(waitUntil(5, [&] {
        for (const auto id : windowsNamed("Kestrune", environment)) {
            auto area = geometryOf(std::to_string(id));
            if (area && area->size() == card->size()) return false;
        }
        return true;
    })) << "the guide stayed";
    save(grabScreen(display), "by-hand-permission-granted.png");
    // The mark went with the drag.
    EXPECT_FALSE(markedOnScreen());
    ASSERT_TRUE(alive()) << application.errText;

    std::optional<int> status;
    for (int attempt = 0; attempt < 30 && !status; ++attempt) {
        ASSERT_TRUE(closeWindow(display, std::uint32_t(std::stoul(window))));
        status = application.wait(1);
    }
    EXPECT_EQ(status, 0) << application.errText;
}

// The pixels of an area drawn in the canvas's own dark neutral grey, where no photo covers it.
int uncovered(const QImage& image, QRect area) {
    int found = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 70 && std::abs(c.red() - c.green()) < 6 && std::abs(c.green() - c.blue()) < 6) ++found;
        }
    }
    return found;
}

TEST_F(LiveSessionByHandUnderXvfb, ShortcutsFromTheEditorMenuPressesRemapsAndAllSettingsActInLightroom) {
    std::string why;
    if (!startDisplay(why)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    // Besides: Option-Command-J is Reset Crop (Lightroom's menu item) and K is remapped to the
    // Right arrow; the white balance and straighten corrections are on (E and X); the presets
    // tip was seen; a copy leaves out no crop.
    const std::string assignments =
        R"({"version": 2, "disabled": [], "commands": {)"
        R"("adobe.13fd19e282cf4b2c4568": {"keyCode": 38, "modifiers": 1572864, "keyName": "J"}}, "remaps": [)"
        R"({"id": "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1", "enabled": true,)"
        R"( "source": {"keyCode": 40, "modifiers": 0, "keyName": "K"},)"
        R"( "target": {"keyCode": 124, "modifiers": 0, "keyName": "\u2192"}}]})";
    ASSERT_NO_FATAL_FAILURE(prepareHome(
        "<key>keyboard.assignments.v2</key><data>" + QByteArray::fromStdString(assignments).toBase64().toStdString() +
        "</data><key>correctionWBEnabled</key><true/><key>correctionCropEnabled</key><true/>"
        "<key>keyboard.presets.hintShown</key><true/><key>syncExcludeCrop</key><false/>"));
    ASSERT_NO_FATAL_FAILURE(launch());

    // Settings from the status item's menu (its first item), in the tray at the top right.
    ASSERT_TRUE(click(QPoint(kWidth - 12, 12)));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    save(grabScreen(display), "by-hand-status-menu.png");
    ASSERT_TRUE(xdo({"key", "--delay", "100", "Down", "Return"}));
    std::optional<std::string> settingsWindow;
    ASSERT_TRUE(waitUntil(10, [&] { return (settingsWindow = windowNamed("Kestrune Settings", environment)).has_value(); }))
        << "the status menu opened no settings window";
    ASSERT_TRUE(xdo({"windowmove", "--sync", *settingsWindow, "60", "60"}));
    std::optional<QRect> settings;
    ASSERT_TRUE(waitUntil(5, [&] { return (settings = geometryOf(*settingsWindow)) && settings->topLeft() != QPoint(0, 0); }));

    // Its twin, at the same size, on the Shortcuts page as the user sees it.
    defaults().set("setupCompleted", true);
    defaults().set("keyboard.presets.hintShown", true);
    KestruneSettingsController twinSettings;
    twinSettings.show();
    sim().settle();
    QWidget* twinWindow = twinSettings.window();
    ASSERT_TRUE(twinWindow && twinSettings.view());
    twinSettings.view()->select("shortcuts");
    sim().settle();
    // The editor's widgets by their classes (which declare no meta-object of their own).
    auto find = [](QWidget* in, auto* kind) {
        using Kind = std::remove_pointer_t<decltype(kind)>;
        std::vector<Kind*> found;
        for (auto* widget : in->findChildren<QWidget*>()) {
            if (auto* typed = dynamic_cast<Kind*>(widget)) found.push_back(typed);
        }
        return found;
    };
    const auto searches = find(twinWindow, static_cast<ShortcutSearchBox*>(nullptr));
    ShortcutSearchBox* search = searches.empty() ? nullptr : searches.front();
    ASSERT_TRUE(search && search->field()) << "the twin shows no shortcut editor on " << twinSettings.view()->selectedTab();
    // The window the page is drawn in, at the size of the application's.
    QWidget* drawn = search->window();
    auto onSettings = [&](QWidget* widget) { return centreOnDisplay(widget, *settings); };
    QAbstractButton* allCommands = nullptr;
    for (auto* button : find(drawn, static_cast<ShortcutModeButton*>(nullptr))) {
        if (button->text() == "All commands") allCommands = button;
    }
    ASSERT_TRUE(allCommands);

    // Search, all commands, then the key field of "Filmstrip: next photo" takes Option-Command-N.
    ASSERT_TRUE(click(onSettings(search->field())));
    ASSERT_TRUE(xdo({"type", "--delay", "40", "next photo"}));
    ASSERT_TRUE(click(onSettings(allCommands)));
    QTest::keyClicks(search->field(), "next photo");
    allCommands->click();
    sim().settle();
    QApplication::processEvents();
    ShortcutKeyField* keyField = nullptr;
    for (auto* label : drawn->findChildren<QLabel*>()) {
        if (label->objectName() != "title" || !label->toolTip().startsWith("Filmstrip: next photo")) continue;
        for (QWidget* row = label->parentWidget(); row && !keyField; row = row->parentWidget()) {
            const auto fields = find(row, static_cast<ShortcutKeyField*>(nullptr));
            if (!fields.empty()) keyField = fields.front();
        }
        break;
    }
    if (!keyField) save(drawn->grab().toImage(), "by-hand-editor-twin.png");
    ASSERT_TRUE(keyField) << "the twin lists no \"Filmstrip: next photo\" with a key field";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    save(grabScreen(display), "by-hand-editor-found.png");
    ASSERT_TRUE(click(onSettings(keyField)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(xdo({"key", "ctrl+alt+n"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    save(grabScreen(display), "by-hand-editor-assigned.png");

    // Over Lightroom's window the new shortcut moves the filmstrip to the next photo; Lightroom
    // never sees the key itself.
    ASSERT_TRUE(xdo({"windowactivate", "--sync", window}));
    const std::optional<Rect> photoArea = photoFrame();
    ASSERT_TRUE(photoArea) << "the twin shows no photo";
    const QPoint over = centreOf(*photoArea);
    const QRect photo = onScreen(*photoArea);
    ASSERT_TRUE(xdo({"mousemove", "--sync", std::to_string(over.x()), std::to_string(over.y())}));
    std::size_t since = mark();
    ASSERT_TRUE(xdo({"key", "ctrl+alt+n"}));
    EXPECT_TRUE(waitUntil(5, [&] { return currentPhotoDrawn(1); })) << "the filmstrip did not move\n" << loggedSince(since);
    EXPECT_EQ(count(loggedSince(since), "received key down (45)"), 0u) << loggedSince(since);
    save(grabScreen(display), "by-hand-next-photo.png");

    // The remap: K reaches Lightroom as the Right arrow, which moves to the third photo.
    since = mark();
    ASSERT_TRUE(xdo({"key", "k"}));
    EXPECT_TRUE(waitUntil(5, [&] { return count(loggedSince(since), "received key down (124)") >= 1; })) << loggedSince(since);
    EXPECT_EQ(count(loggedSince(since), "received key down (40)"), 0u) << loggedSince(since);
    EXPECT_TRUE(waitUntil(5, [&] { return currentPhotoDrawn(2); })) << "the remapped key did not move the filmstrip";
    save(grabScreen(display), "by-hand-remap.png");

    // An X hold turns the photo (the canvas shows beside its corners); Reset Crop stands it
    // straight again, drawn as before.
    QImage screen = grabScreen(display);
    const int straight = uncovered(screen, photo);
    // A hold of a correction's key while the mouse moves by (dx, dy) twelve times.
    auto hold = [&](const char* key, int dx, int dy) {
        EXPECT_TRUE(xdo({"keydown", key}));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int step = 0; step < 12; ++step) {
            EXPECT_TRUE(xdo({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)}));
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        EXPECT_TRUE(xdo({"keyup", key}));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(xdo({"mousemove", "--sync", std::to_string(over.x()), std::to_string(over.y())}));
    };
    // The straighten follows the mouse up and down.
    since = mark();
    hold("x", 0, 10);
    int turned = 0;
    EXPECT_TRUE(waitUntil(5, [&] {
        screen = grabScreen(display);
        return (turned = uncovered(screen, photo)) > straight + 500;
    })) << "the photo was not turned: " << straight << " then " << turned << "\n" << loggedSince(since);
    save(screen, "by-hand-straightened.png");
    since = mark();
    ASSERT_TRUE(xdo({"key", "ctrl+alt+j"}));
    int reset = 0;
    EXPECT_TRUE(waitUntil(5, [&] {
        screen = grabScreen(display);
        return std::abs((reset = uncovered(screen, photo)) - straight) < 100;
    })) << "Reset Crop left the photo turned: " << straight << ", " << turned << " then " << reset << "\n"
        << loggedSince(since);
    EXPECT_GE(count(loggedSince(since), "native command result=ok"), 1u) << loggedSince(since);
    save(screen, "by-hand-reset-crop.png");

    // All settings: the third photo brightened, warmed and turned; the second selected beside it
    // takes every one of them from the widget's copy with Option held.
    const QRect second = onScreen(lightroom().filmstrip().cellFrame(1)).adjusted(4, 4, -4, -4);
    screen = grabScreen(display);
    const double secondBright = brightness(screen, second);
    hold("w", 4, 0);
    hold("e", 30, 0);
    hold("x", 0, 10);
    ASSERT_TRUE(click(centreOf(lightroom().filmstrip().cellFrame(1)), "shift"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    save(grabScreen(display), "by-hand-all-settings-before.png");
    const auto button = widgetCopyButton();
    ASSERT_TRUE(button) << "no widget on the screen";
    since = mark();
    ASSERT_TRUE(click(*button, "alt"));
    double bright = 0;
    EXPECT_TRUE(waitUntil(15, [&] {
        screen = grabScreen(display);
        return (bright = brightness(screen, second)) > secondBright + 5;
    })) << "the second photo did not take the exposure: " << secondBright << " then " << bright << "\n"
        << loggedSince(since);
    save(screen, "by-hand-all-settings-copied.png");
    // Lightroom's catalog, as it keeps the photos in the home, holds the same values for both.
    auto settingsOf = [&](const std::string& owner) {
        std::ifstream file(library / "Preferences/com.adobe.LightroomClassicCC7.simulated-catalog");
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(file, line);) {
            if (line.rfind(owner + "\t", 0) != 0) continue;
            const auto key = line.substr(owner.size() + 1, line.rfind('\t') - owner.size() - 1);
            values[key] = line.substr(line.rfind('\t') + 1);
        }
        return values;
    };
    std::map<std::string, std::string> copied, source;
    EXPECT_TRUE(waitUntil(5, [&] {
        copied = settingsOf("4712");
        source = settingsOf("4713");
        for (const char* key : {"Exposure2012", "Temperature", "CropAngle"}) {
            if (!source.count(key) || copied[key] != source[key]) return false;
        }
        return true;
    })) << "the second photo " << ::testing::PrintToString(copied) << ", the third " << ::testing::PrintToString(source);
    // The second photo shown: turned as the third was.
    ASSERT_TRUE(click(centreOf(lightroom().filmstrip().cellFrame(1))));
    int secondTurned = 0;
    EXPECT_TRUE(waitUntil(5, [&] {
        screen = grabScreen(display);
        return currentPhotoDrawn(1) && (secondTurned = uncovered(screen, photo)) > straight + 500;
    })) << "the second photo was not turned: " << straight << " then " << secondTurned;
    save(screen, "by-hand-all-settings-second.png");

    std::optional<int> status;
    for (int attempt = 0; attempt < 30 && !status; ++attempt) {
        ASSERT_TRUE(closeWindow(display, std::uint32_t(std::stoul(window))));
        status = application.wait(1);
    }
    EXPECT_EQ(status, 0) << application.errText;
}

}  // namespace
}  // namespace kestrune
