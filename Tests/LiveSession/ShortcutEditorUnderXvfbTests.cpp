// The built application's shortcut editor on a virtual X display of 1400 × 900 with a window
// manager, as a person sees and uses it: the presets tip that comes up over the editor once setup
// is done shows every line of its text whole (each line drawn as tall as the same text drawn on its
// own at the tip's width), and after the Configured list was scrolled down with the mouse wheel, a
// search typed into the search field shows its results from the top (the list's knob stands at the
// top of its track). Where the test looks and clicks it learns from a twin of the settings window
// made in this process on the simulated platform (the same layout and fonts). The screen is saved in
// KESTRUNE_RENDER_DIR when that is set. Skips, saying why, only when Xvfb cannot be started.
#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/ShortcutEditor/ShortcutListView.hpp"
#include "Kestrune/ShortcutEditor/ShortcutPresetBar.hpp"
#include "Kestrune/ShortcutEditor/ShortcutSearchBox.hpp"
#include "Kestrune/ShortcutEditor/ShortcutToolbarButtons.hpp"
#include "LiveSession/LivePlatform.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QByteArray>
#include <QScrollBar>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using namespace xvfb;

// A run of rows with ink, from `top`, `height` rows tall.
struct Band {
    int top = 0;
    int height = 0;
};

// The runs of rows of `area` in which some pixel is darker than `ground` by more than `contrast`.
std::vector<Band> inkBands(const QImage& image, QRect area, int ground, int contrast) {
    std::vector<Band> bands;
    area = area.intersected(image.rect());
    bool inside = false;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !ink; ++x) {
            ink = ground - qGray(image.pixel(x, y)) > contrast;
        }
        if (ink && !inside) bands.push_back({y, 0});
        if (ink) ++bands.back().height;
        inside = ink;
    }
    return bands;
}

std::string describe(const std::vector<Band>& bands) {
    std::string text;
    for (const Band& band : bands) text += std::to_string(band.top) + "+" + std::to_string(band.height) + " ";
    return text;
}

// The windows the display shows that no window manager frames (the application's popovers and
// menus), topmost last.
std::vector<QRect> unmanagedWindows(const std::string& display) {
    std::vector<QRect> found;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                auto* attributes =
                    xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
                auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
                if (attributes && geometry && attributes->override_redirect &&
                    attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                    found.emplace_back(geometry->x, geometry->y, geometry->width, geometry->height);
                }
                std::free(attributes);
                std::free(geometry);
            }
            std::free(tree);
        }
    }
    xcb_disconnect(connection);
    return found;
}

class ShortcutEditorUnderXvfb : public testing::PlatformTest {
protected:
    // The display; false, saying why, when Xvfb cannot start.
    bool startDisplay(std::string& why) {
        const auto started = startServer(server, "1400x900", why);
        if (started) environment = applicationEnvironment(display = *started, "");
        return started.has_value();
    }
    void startDesktop() {
        ASSERT_TRUE(run({"xdotool", "version"}, environment)) << "xdotool cannot run (scripts/install-deps installs it)";
        ASSERT_TRUE(spawn(windowManager, {"openbox"}, environment)) << "openbox cannot run (scripts/install-deps installs it)";
        ASSERT_TRUE(waitUntil(20, [&] { return hasWindowManager(display); })) << windowManager.errText;
    }
    bool xdo(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return run(arguments, environment).has_value();
    }
    bool moveTo(QPoint at) { return xdo({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())}); }
    bool click(QPoint at) { return moveTo(at) && xdo({"click", "1"}); }

    // Starts the application on a home of a user who set it up, with `settings` added to its
    // preferences; Lightroom is installed and not running, so the settings window opens at start,
    // on the shortcut editor. Finds that window and makes this process's twin of it.
    void launch(const std::string& settings) {
        temporary = std::make_unique<testing::TemporaryFolder>("kestrune-editor-xvfb");
        const fs::path home = temporary->path() / "home";
        setUpHome(home, kestrune::testing::builtBundle(), LivePlatform::sessionFolder(home), kSetUpUserPreferences + settings);
        ASSERT_TRUE(spawn(application, {std::string(kestrune::testing::builtBundle()) + "/Contents/MacOS/kestrune",
                                        "--no-lightroom-window", "--home", home.string()},
                          environment));
        ASSERT_TRUE(application.waitFor("launch completed", 60)) << application.errText;
        std::vector<std::uint32_t> windows;
        ASSERT_TRUE(waitUntil(20, [&] { return !(windows = windowsNamed("Kestrune Settings", environment)).empty(); }))
            << "no settings window\n" << application.errText;
        settingsWindow = std::to_string(windows.front());
        ASSERT_TRUE(xdo({"windowmove", "--sync", settingsWindow, "80", "60"}));
        std::optional<QRect> area;
        ASSERT_TRUE(waitUntil(5, [&] { return (area = clientArea(display, windows.front())) && area->topLeft() != QPoint(0, 0); }));
        settingsArea = *area;

        twin.show();
        sim().settle();
        ASSERT_TRUE(twin.window() && twin.view());
        twin.view()->select("shortcuts");
        sim().settle();
        layOutAs(twin.window(), settingsArea);
        sim().settle();
    }
    // The twin's widgets of a kind (the editor's classes declare no meta-object of their own).
    template <class Kind>
    std::vector<Kind*> twinWidgets() {
        std::vector<Kind*> found;
        for (auto* widget : twin.window()->findChildren<QWidget*>()) {
            if (auto* typed = dynamic_cast<Kind*>(widget)) found.push_back(typed);
        }
        return found;
    }

    Child server, windowManager;
    std::vector<std::string> environment;
    std::string display;
    std::unique_ptr<testing::TemporaryFolder> temporary;
    std::string settingsWindow;
    QRect settingsArea;
    KestruneSettingsController twin;
    Child application;  // ended before the display
};

// Every line of the tip's text, as the text drawn on its own at the tip's width (14 points inside
// each edge of its 280) shows it: the same number of lines, each as tall. A tip a line too short
// for its text cuts its first and last lines in half.
TEST_F(ShortcutEditorUnderXvfb, ThePresetsTipShowsItsTextWholeInsideTheTip) {
    std::string why;
    if (!startDisplay(why)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(launch(""));
    // The tip comes up 0.6 s after the editor shows, over its window while that window is in front.
    ASSERT_TRUE(xdo({"windowactivate", "--sync", settingsWindow}));
    std::optional<QRect> tip;
    ASSERT_TRUE(waitUntil(10, [&] {
        for (const QRect& window : unmanagedWindows(display)) {
            if (window.width() == 280) tip = window;
        }
        return tip.has_value();
    })) << "no presets tip on the screen";


    // The text on its own: the body's font (12 points) at the width it wraps to, black on white.
    const int textWidth = 280 - 2 * 14;
    const QString text = QString::fromUtf8(ShortcutPresetBar::kHintText);
    QImage alone(textWidth, 400, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(ViewFonts::system(12));
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, textWidth, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    // Where lines begin, left of the buttons at the tip's bottom right.
    const int columns = 80;
    const std::vector<Band> expected = inkBands(alone, QRect(0, 0, columns, alone.height()), 255, 100);
    ASSERT_GE(expected.size(), 3u) << describe(expected);

    // On the screen: the title's line, then the text's lines, drawn in the secondary colour; read
    // once the tip draws the same twice in a row.
    const QRect lines(tip->left() + 14, tip->top(), columns, tip->height());
    QImage screen;
    std::vector<Band> shown;
    ASSERT_TRUE(waitUntil(10, [&] {
        screen = grabScreen(display);
        const int ground = qGray(screen.pixel(tip->left() + 4, tip->top() + tip->height() / 2));
        auto now = inkBands(screen, lines, ground, 60);
        const bool settled = !now.empty() && describe(now) == describe(shown);
        shown = std::move(now);
        return settled;
    })) << "nothing drawn in the tip";
    save(screen, "editor-presets-tip.png");
    save(screen.copy(tip->adjusted(-10, -10, 10, 10)), "editor-presets-tip-close.png");
    shown.erase(shown.begin());  // "Keyboard presets"
    ASSERT_EQ(shown.size(), expected.size()) << "shown " << describe(shown) << "\nalone " << describe(expected);
    for (std::size_t line = 0; line < shown.size(); ++line) {
        SCOPED_TRACE("line " + std::to_string(line + 1));
        EXPECT_NEAR(shown[line].height, expected[line].height, 1) << "shown " << describe(shown) << "\nalone " << describe(expected);
        if (line > 0) {
            EXPECT_NEAR(shown[line].top - shown[line - 1].top, expected[line].top - expected[line - 1].top, 1);
        }
    }
    EXPECT_GT(tip->bottom(), shown.back().top + shown.back().height) << "the text runs past the tip's bottom";
}

// Where the knob of a list's bar stands on the screen: the rows of the bar's middle column drawn
// darker than the panel behind it. None when no knob is drawn.
std::optional<Band> knobOnScreen(const QImage& screen, const QRect& bar) {
    int ground = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y) ground = std::max(ground, qGray(screen.pixel(bar.center().x(), y)));
    std::optional<Band> knob;
    for (const Band& band : inkBands(screen, QRect(bar.center().x(), bar.top(), 1, bar.height()), ground, 25)) {
        if (!knob || band.height > knob->height) knob = band;
    }
    return knob;
}

// Lightroom's commands with a key each (Control-Option-Command and a letter): a Configured list
// longer than the editor shows.
std::string manyAssignments() {
    static const std::pair<int, char> letters[] = {
        {0, 'A'},  {11, 'B'}, {8, 'C'},  {2, 'D'},  {14, 'E'}, {3, 'F'},  {5, 'G'},  {4, 'H'},  {34, 'I'},
        {38, 'J'}, {40, 'K'}, {37, 'L'}, {46, 'M'}, {45, 'N'}, {31, 'O'}, {35, 'P'}, {12, 'Q'}, {15, 'R'},
        {1, 'S'},  {17, 'T'}, {32, 'U'}, {9, 'V'},  {13, 'W'}, {7, 'X'},  {16, 'Y'}, {6, 'Z'}};
    std::string commands;
    std::size_t next = 0;
    for (const auto& group : KeyboardShortcutCatalog::groups()) {
        for (const KeyboardCommand& command : group) {
            if (next == std::size(letters)) break;
            if (command.unavailableReason || KeyboardCommand::isMenuID(command.id)) continue;
            const auto& [code, letter] = letters[next++];
            if (!commands.empty()) commands += ", ";
            commands += "\"" + command.id + "\": {\"keyCode\": " + std::to_string(code) +
                        ", \"modifiers\": 1835008, \"keyName\": \"" + std::string(1, letter) + "\"}";
        }
    }
    const std::string json = R"({"version": 2, "disabled": [], "commands": {)" + commands + R"(}, "remaps": []})";
    return "<key>keyboard.assignments.v2</key><data>" + QByteArray::fromStdString(json).toBase64().toStdString() + "</data>";
}

// The Configured list scrolled to its end with the mouse wheel; then "next photo" typed into the
// search field lists its results from the top, the best match first: the knob stands at the top
// of its track, and it did not before.
TEST_F(ShortcutEditorUnderXvfb, AfterScrollingASearchShowsItsFirstResultAtTheTop) {
    std::string why;
    if (!startDisplay(why)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(launch("<key>keyboard.presets.hintShown</key><true/>" + manyAssignments()));
    ASSERT_TRUE(xdo({"windowactivate", "--sync", settingsWindow}));
    const auto lists = twinWidgets<ShortcutListView>();
    const auto searches = twinWidgets<ShortcutSearchBox>();
    ShortcutModeButton* configured = nullptr;
    for (auto* button : twinWidgets<ShortcutModeButton>()) {
        if (button->text() == "Configured") configured = button;
    }
    ASSERT_TRUE(lists.size() == 1 && searches.size() == 1 && configured) << "the twin shows no shortcut editor";
    const QRect list = onDisplay(lists.front()->viewport(), settingsArea);
    const QRect bar = onDisplay(lists.front()->verticalScrollBar(), settingsArea);
    ASSERT_EQ(bar.width(), OverlayScrollBar::kWidth);

    ASSERT_TRUE(click(centreOnDisplay(configured, settingsArea)));
    ASSERT_TRUE(moveTo(list.center()));
    std::optional<Band> knob;
    ASSERT_TRUE(waitUntil(10, [&] {
        xdo({"click", "--repeat", "10", "--delay", "20", "5"});
        knob = knobOnScreen(grabScreen(display), bar);
        return knob && knob->top + knob->height >= bar.bottom() - 4;
    })) << "the wheel did not scroll the Configured list to its end: knob "
        << (knob ? describe({*knob}) : std::string("none")) << " in " << bar.top() << "+" << bar.height();
    save(grabScreen(display), "editor-configured-scrolled.png");

    ASSERT_TRUE(click(centreOnDisplay(searches.front()->field(), settingsArea)));
    ASSERT_TRUE(xdo({"type", "--delay", "40", "next photo"}));
    // Read once the list draws its knob at the same place twice in a row.
    QImage found;
    std::string previous;
    waitUntil(5, [&] {
        found = grabScreen(display);
        knob = knobOnScreen(found, bar);
        const std::string now = knob ? describe({*knob}) : std::string("none");
        const bool settled = now == previous;
        previous = now;
        return settled && knob && knob->top <= bar.top() + 4;
    });
    save(found, "editor-search-after-scrolling.png");
    ASSERT_TRUE(knob) << "the results fit the list, which then shows no knob";
    EXPECT_LT(knob->height, bar.height() - 10) << "the results are longer than the list shows";
    EXPECT_LE(knob->top, bar.top() + 4) << "the results show from " << describe({*knob}) << " in " << bar.top() << "+"
                                        << bar.height();
}

}  // namespace
}  // namespace kestrune
