// The built application on a virtual X display of 1600 × 1000 under fluxbox, whose toolbar holds a
// task bar and the tray, with the keyboard's auto-repeat on: while W is held over the photo and the
// mouse moves, the exposure banner shows, yet the Lightroom window keeps the focus (the keys go on
// reaching it) and neither the banner nor the widget has an entry in the task bar; fluxbox,
// started with the setting the README gives, opens no message about its wallpaper. The screen is
// saved in KESTRUNE_RENDER_DIR when that is set. Skips, saying why, only when Xvfb cannot be
// started.
#include "LiveSession/LivePlatform.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

namespace kestrune::livepanels {
namespace {

using namespace xvfb;
// What the window manager and the X server say about the windows.
class Desktop {
public:
    explicit Desktop(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {}
    ~Desktop() { xcb_disconnect(connection_); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool ok() const { return xcb_connection_has_error(connection_) == 0; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    std::vector<std::uint32_t> values(xcb_window_t window, const char* property, xcb_atom_t type) {
        std::vector<std::uint32_t> found;
        auto* reply = xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, atom(property), type, 0, 256), nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            found.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return found;
    }
    // The window that has the focus, as the window manager names it.
    std::optional<std::uint32_t> activeWindow() {
        auto found = values(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    // The windows the window manager took in.
    std::vector<std::uint32_t> managed() { return values(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW); }
    bool bypassesWindowManager(std::uint32_t window) {
        auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool bypasses = reply && reply->override_redirect;
        std::free(reply);
        return bypasses;
    }
    bool hasState(std::uint32_t window, const char* state) {
        const auto states = values(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }
    // Whether the window stands in a task bar: taken in by the window manager without asking to
    // be left out of it.
    bool inTaskBar(std::uint32_t window) {
        const auto listed = managed();
        return std::find(listed.begin(), listed.end(), window) != listed.end() && !hasState(window, "_NET_WM_STATE_SKIP_TASKBAR");
    }

private:
    xcb_connection_t* connection_;
};

TEST(LivePanelsUnderXvfb, AHoldsBannerTakesNoFocusAndNoPanelStandsInTheTaskBar) {
    Child server;
    std::string why;
    const auto started = startServer(server, "1600x1000", why);
    if (!started) GTEST_SKIP() << why;
    const std::string display = *started;
    const auto environment = environmentWith({"DISPLAY=" + display, "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=", "KESTRUNE_HOME=",
                                              "KESTRUNE_LIGHTROOM=running"});
    ASSERT_TRUE(run({"xdotool", "version"}, environment)) << "xdotool cannot run (scripts/install-deps installs it)";
    auto xdo = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return run(arguments, environment).has_value();
    };
    Desktop desktop(display);
    ASSERT_TRUE(desktop.ok());

    // fluxbox with the style overlay the README gives.
    const testing::TemporaryFolder temporary("kestrune-live-panels");
    Child windowManager;
    const std::string fluxbox = startFluxbox(windowManager, temporary.path(), environment);
    ASSERT_TRUE(fluxbox.empty()) << fluxbox;
    {
        const std::uint32_t mode = XCB_AUTO_REPEAT_MODE_ON;
        xcb_connection_t* keyboard = xcb_connect(display.c_str(), nullptr);
        xcb_change_keyboard_control(keyboard, XCB_KB_AUTO_REPEAT_MODE, &mode);
        xcb_flush(keyboard);
        xcb_disconnect(keyboard);
    }

    // A home of a user who set Kestrune up, with the exposure correction on.
    const fs::path home = temporary.path() / "home";
    setUpHome(home, kestrune::testing::builtBundle(), LivePlatform::sessionFolder(home), kSetUpUserPreferences);

    Child application;
    ASSERT_TRUE(spawn(application, {std::string(kestrune::testing::builtBundle()) + "/Contents/MacOS/kestrune", "--background",
                                    "--home", home.string()},
                      environment));
    ASSERT_TRUE(application.waitFor("launch completed", 60)) << application.errText;
    std::vector<std::uint32_t> found;
    ASSERT_TRUE(waitUntil(10, [&] { return !(found = windowsNamed(SimulatedLightroomWindow::kTitle, environment)).empty(); }));
    const std::uint32_t lightroomWindow = found.front();
    const std::string window = std::to_string(lightroomWindow);
    ASSERT_TRUE(xdo({"windowsize", "--sync", window, "1500", "920"}));
    ASSERT_TRUE(xdo({"windowmove", "--sync", window, "20", "40"}));
    ASSERT_TRUE(xdo({"windowactivate", "--sync", window}));
    ASSERT_TRUE(waitUntil(5, [&] { return desktop.activeWindow() == lightroomWindow; }));
    // The widget is up beside Lightroom, out of the task bar.
    ASSERT_TRUE(waitUntil(10, [&] { return !windowsNamed("Kestrune", environment).empty(); })) << application.errText;
    EXPECT_TRUE(windowsNamed("xmessage", environment).empty()) << "fluxbox asks for a wallpaper setter";

    // W held over the photo (left of the Develop panels, in the middle of the canvas) while the
    // mouse moves to the right: the banner comes up.
    ASSERT_TRUE(xdo({"mousemove", "--sync", "560", "470"}));
    ASSERT_TRUE(xdo({"keydown", "w"}));
    ASSERT_TRUE(application.waitFor("W press admitted", 10)) << application.errText;
    std::vector<std::uint32_t> banners;
    ASSERT_TRUE(waitUntil(5, [&] {
        xdo({"mousemove_relative", "--", "8", "0"});
        return !(banners = windowsNamed("Exposure", environment)).empty();
    })) << "no exposure banner\n" << application.errText;
    save(grabScreen(display), "live-panels-exposure-hold.png");

    // Lightroom's window keeps the focus throughout the hold; no panel stands in the task bar.
    EXPECT_EQ(desktop.activeWindow(), lightroomWindow);
    for (std::uint32_t banner : banners) {
        EXPECT_TRUE(desktop.bypassesWindowManager(banner)) << "the banner is a window of the window manager";
        EXPECT_FALSE(desktop.inTaskBar(banner));
    }
    for (std::uint32_t listed : desktop.managed()) {
        if (listed == lightroomWindow) continue;
        EXPECT_FALSE(desktop.inTaskBar(listed)) << "window " << listed << " in the task bar";
    }
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(xdo({"mousemove_relative", "--", "8", "0"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        EXPECT_EQ(desktop.activeWindow(), lightroomWindow) << "the focus left Lightroom's window during the hold";
    }
    ASSERT_TRUE(xdo({"keyup", "w"}));
    ASSERT_TRUE(application.waitFor("W release", 5)) << application.errText;
    EXPECT_TRUE(waitUntil(5, [&] { return windowsNamed("Exposure", environment).empty(); })) << "the banner stays";
    EXPECT_EQ(desktop.activeWindow(), lightroomWindow);
    save(grabScreen(display), "live-panels-after-hold.png");

    // Closing the window ends the application cleanly.
    std::optional<int> status;
    for (int attempt = 0; attempt < 30 && !status; ++attempt) {
        ASSERT_TRUE(closeWindow(display, lightroomWindow));
        status = application.wait(1);
    }
    EXPECT_EQ(status, 0) << application.errText;

    // The window manager and the server end as asked, so that the server takes its display's lock
    // and socket away before the next test starts one.
    for (Child* child : {&windowManager, &server}) {
        if (child->pid > 0) ::kill(child->pid, SIGTERM);
        EXPECT_TRUE(child->wait(10)) << "a helper process did not end";
    }
}

}  // namespace
}  // namespace kestrune::livepanels
