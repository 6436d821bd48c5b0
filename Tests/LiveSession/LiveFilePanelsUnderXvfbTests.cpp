// The session's open and save panels on a virtual X display under fluxbox: with floating panels
// over the window the user works in (the widget's kind, and one that lets the clicks through and
// so bypasses the window manager), a file panel comes up above both and takes the focus, as a
// modal panel stands above floating panels on a Mac. The panels are made in a child of this test
// program that runs on the display (the test program itself draws offscreen); the screen is saved
// in KESTRUNE_RENDER_DIR when that is set. Skips, saying why, only when Xvfb cannot be started.
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "LiveSession/LiveSessionViews.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QFileDialog>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace kestrune::livefilepanels {
namespace {

using namespace xvfb;

constexpr const char* kOnDisplay = "KESTRUNE_FILE_PANELS_ON_DISPLAY";

// The window under the root that holds `window` (the window manager's frame around it).
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window) {
    for (;;) {
        auto* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!reply) return window;
        const xcb_window_t parent = reply->parent, root = reply->root;
        std::free(reply);
        if (parent == root || parent == XCB_WINDOW_NONE) return window;
        window = parent;
    }
}

// Where each window stands among the root's children, bottom first; -1 when it is not there.
int stackingIndex(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t top = topLevelOf(connection, window);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!reply) return -1;
    const xcb_window_t* children = xcb_query_tree_children(reply);
    const int count = xcb_query_tree_children_length(reply);
    const auto found = std::find(children, children + count, top);
    const int index = found == children + count ? -1 : int(found - children);
    std::free(reply);
    return index;
}

// The window the root's property of that name gives, if any.
std::optional<xcb_window_t> rootWindowProperty(xcb_connection_t* connection, const char* name) {
    auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    std::optional<xcb_window_t> active;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        active = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return active;
}

std::optional<xcb_window_t> activeWindow(xcb_connection_t* connection) {
    return rootWindowProperty(connection, "_NET_ACTIVE_WINDOW");
}

// Runs the toolkit's events until `condition` holds, for up to `seconds` (what the window manager
// does happens in another process).
bool pumpUntil(double seconds, const std::function<bool()>& condition) {
    return waitUntil(seconds, [&] {
        QApplication::processEvents();
        return condition();
    });
}

// Made in the child on the display: a window the user works in, the widget's kind of floating
// panel over its middle, then an open panel and a save panel in turn.
class FilePanelsOnDisplay : public testing::PlatformTest {};

TEST_F(FilePanelsOnDisplay, AFilePanelComesUpAboveTheFloatingPanelsAndTakesTheFocus) {
    if (!std::getenv(kOnDisplay)) GTEST_SKIP() << "runs on the display that LiveFilePanelsUnderXvfb starts";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11) << "not on an X display";
    xcb_connection_t* connection = x11->connection();

    QWidget settings;
    settings.setWindowTitle("Settings");
    settings.setGeometry(300, 200, 700, 526);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(pumpUntil(10, [&] { return activeWindow(connection) == xcb_window_t(settings.winId()); }));

    // A floating panel filled with `colour`, shown at `at` (its top left on the display).
    auto showPanel = [&](FloatingPanel& panel, QColor colour, QPoint at) {
        auto* face = new QWidget;
        face->setStyleSheet("background: " + colour.name());
        face->setAttribute(Qt::WA_StyledBackground);
        panel.setContent(face);
        panel.panel()->orderFrontRegardless();
        const auto id = xcb_window_t(panel.winId());
        const bool shown = pumpUntil(10, [&] { return panel.isVisible() && stackingIndex(connection, id) >= 0; });
        panel.move(at);
        return shown;
    };
    PanelSettings floating;
    floating.title = "Floating";
    floating.level = WindowLevel::floating;
    floating.floating = true;
    floating.hidesOnDeactivate = false;
    // The widget's kind, over the middle of the window.
    FloatingPanel widget(Rect(0, 0, 80, 60), floating);
    ASSERT_TRUE(showPanel(widget, QColor(200, 40, 40), settings.frameGeometry().center() - QPoint(40, 30)));
    ASSERT_TRUE(pumpUntil(10, [&] { return stackingIndex(connection, xcb_window_t(widget.winId())) >
                                            stackingIndex(connection, xcb_window_t(settings.winId())); }))
        << "the floating panel does not float above the window";
    // A panel that lets the clicks through (a highlight, a hint), which the window manager leaves alone.
    PanelSettings passing = floating;
    passing.title = "Passing";
    passing.ignoresMouseEvents = true;
    FloatingPanel hint(Rect(0, 0, 60, 40), passing);
    ASSERT_TRUE(showPanel(hint, QColor(40, 40, 200), settings.frameGeometry().center() + QPoint(20, 20)));

    LiveSessionViews views(sim().mac());
    auto shownDialog = [] () -> QFileDialog* {
        for (auto* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) return dialog;
        }
        return nullptr;
    };
    auto comesUpOnTop = [&](const std::string& which) {
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(pumpUntil(10, [&] { return (dialog = shownDialog()) != nullptr; })) << "no " << which << " panel";
        const auto id = xcb_window_t(dialog->winId());
        EXPECT_TRUE(pumpUntil(10, [&] {
            return stackingIndex(connection, id) > stackingIndex(connection, xcb_window_t(widget.winId())) &&
                   stackingIndex(connection, id) > stackingIndex(connection, xcb_window_t(hint.winId())) &&
                   activeWindow(connection) == id;
        })) << "the " << which << " panel stands at " << stackingIndex(connection, id) << ", the floating panels at "
            << stackingIndex(connection, xcb_window_t(widget.winId())) << " and "
            << stackingIndex(connection, xcb_window_t(hint.winId())) << "; the active window is "
            << activeWindow(connection).value_or(0) << ", the panel " << id;
        save(grabScreen(std::getenv("DISPLAY")), "file-panel-" + which + ".png");
        dialog->reject();
        pumpUntil(2, [&] { return shownDialog() == nullptr; });
    };

    bool opened = false;
    OpenPanelOptions open;
    open.allowedContentTypes = {FileContentType{"public.png", {"png"}}, FileContentType{"public.plain-text", {"txt"}}};
    platform().filePanels.beginOpen(open, [&](std::vector<std::filesystem::path>) { opened = true; });
    comesUpOnTop("open");
    EXPECT_TRUE(opened);

    bool saved = false;
    SavePanelOptions saving;
    saving.suggestedName = "Kestrune report.json";
    saving.allowedContentTypes = {FileContentType{"public.json", {"json"}}};
    platform().filePanels.beginSave(saving, [&](std::optional<std::filesystem::path>) { saved = true; });
    comesUpOnTop("save");
    EXPECT_TRUE(saved);
}

TEST(LiveFilePanelsUnderXvfb, FilePanelsComeUpAboveTheFloatingPanelsWithTheFocus) {
    if (std::getenv(kOnDisplay)) GTEST_SKIP() << "the child on the display";
    Child server;
    std::string why;
    const auto started = startServer(server, "1600x1000", why);
    if (!started) GTEST_SKIP() << why;
    const std::string display = *started;
    const auto environment = environmentWith({"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY="});

    const testing::TemporaryFolder temporary("kestrune-live-file-panels");
    Child windowManager;
    const std::string fluxbox = startFluxbox(windowManager, temporary.path(), environment);
    ASSERT_TRUE(fluxbox.empty()) << fluxbox;

    // This program again, on the display, running only the panels' part, whole (this run may be a
    // shard of the program's tests); its output goes to a file.
    const auto childEnvironment = environmentWith({"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=",
                                                   std::string(kOnDisplay) + "=1", "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=",
                                                   "GTEST_SHARD_STATUS_FILE="});
    const fs::path childLog = temporary.path() / "child.log";
    Child child;
    ASSERT_TRUE(spawn(child,
                      {"sh", "-c", "exec \"$0\" --gtest_filter=FilePanelsOnDisplay.* >\"$1\" 2>&1",
                       fs::read_symlink("/proc/self/exe").string(), childLog.string()},
                      childEnvironment));
    const auto status = child.wait(120);
    const std::string output = Files::readRegularFile(childLog, 1 << 20).value_or("");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;

    for (Child* helper : {&windowManager, &server}) {
        if (helper->pid > 0) ::kill(helper->pid, SIGTERM);
        EXPECT_TRUE(helper->wait(10)) << "a helper process did not end";
    }
}

}  // namespace
}  // namespace kestrune::livefilepanels
