// The whole application on a virtual X display: it shows the simulated Lightroom's window, a key
// typed through X reaches the simulated Lightroom (its filmstrip steps to the next photo, which the
// window draws), and closing ends the application with status 0. The screen is saved as
// "live-session-before.png" and "live-session-after.png" in KESTRUNE_RENDER_DIR when that is set.
// Skips, saying why, only when Xvfb cannot be started.
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/BuildPaths.hpp"
#include "LiveSession/XvfbSupport.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace kestrune {
namespace {

using namespace xvfb;

TEST(LiveApplicationUnderXvfb, ShowsTheSimulatedLightroomTakesAKeyThroughXAndEndsCleanly) {
    Child server;
    std::string why;
    const auto started = startServer(server, "1400x800", why);
    if (!started) GTEST_SKIP() << why;
    const std::string display = *started;
    ASSERT_TRUE(run({"xdotool", "version"}, environmentWith({"DISPLAY=" + display})))
        << "xdotool cannot run (scripts/install-deps installs the package xdotool)";

    const testing::TemporaryFolder temporary("kestrune-xvfb");
    const fs::path home = temporary.path() / "home";
    const auto environment = environmentWith({"DISPLAY=" + display, "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=",
                                              "KESTRUNE_HOME=", "KESTRUNE_LIGHTROOM="});
    Child application;
    ASSERT_TRUE(spawn(application,
                      {std::string(kestrune::testing::builtBundle()) + "/Contents/MacOS/kestrune", "--background", "--home", home.string()},
                      environment));
    ASSERT_TRUE(application.waitFor("launch completed", 60)) << application.errText;

    // xdotool searches by pattern: the title's parentheses are escaped.
    std::string titlePattern = "^";
    for (char c : std::string(SimulatedLightroomWindow::kTitle)) titlePattern += (c == '(' || c == ')') ? std::string("\\") + c : std::string(1, c);
    std::optional<std::string> window;
    for (int attempt = 0; attempt < 100 && !window; ++attempt) {
        window = run({"xdotool", "search", "--onlyvisible", "--name", titlePattern + "$"}, environment);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(window) << "no window titled " << SimulatedLightroomWindow::kTitle;
    const std::string id = window->substr(0, window->find('\n'));
    auto geometry = run({"xdotool", "getwindowgeometry", "--shell", id}, environment);
    ASSERT_TRUE(geometry);
    auto field = [&](const std::string& name) {
        auto at = geometry->find(name + "=");
        return at == std::string::npos ? -1 : std::atoi(geometry->c_str() + at + name.size() + 1);
    };
    const int left = field("X"), top = field("Y"), width = field("WIDTH"), height = field("HEIGHT");
    ASSERT_GT(width, 280) << *geometry;
    // The canvas fills the window left of the 280-point side strip and draws the 1440 × 900 main
    // window from (0, 38) scaled to fit; the second photo's filmstrip cell lies at (350, 893).
    const double scale = std::min((width - 280) / 1440.0, height / 900.0);
    auto cell = [&](int photo) {
        return QRect(left + int((266 + 80 * photo) * scale), top + int((893 - 38 - 4) * scale), int(80 * scale),
                     int(48 * scale));
    };

    // The first drawing frames the first photo as the current one.
    QImage before;
    for (int attempt = 0; attempt < 100 && whitePixels(before, cell(0)) <= 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        before = grabScreen(display);
    }
    save(before, "live-session-before.png");
    ASSERT_GT(whitePixels(before, cell(0)), 20) << "the window shows no filmstrip with the first photo current";
    ASSERT_TRUE(run({"xdotool", "windowfocus", id}, environment));
    ASSERT_TRUE(run({"xdotool", "key", "--delay", "50", "Right"}, environment));
    QImage after;
    for (int attempt = 0; attempt < 100 && whitePixels(after, cell(1)) <= whitePixels(before, cell(1)) + 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = grabScreen(display);
    }
    save(after, "live-session-after.png");
    EXPECT_GT(whitePixels(after, cell(1)), whitePixels(before, cell(1)) + 20)
        << "the second photo is not framed as the current one after Right was typed";

    // Closing the simulated Lightroom's window ends the application through its termination sequence.
    // A request that arrives while the window is still being activated may go unanswered: it is
    // asked again each second, as a user would click again.
    std::optional<int> status;
    for (int attempt = 0; attempt < 30 && !status; ++attempt) {
        ASSERT_TRUE(closeWindow(display, std::uint32_t(std::stoul(id))));
        status = application.wait(1);
    }
    EXPECT_EQ(status, 0) << application.errText;
    EXPECT_NE(application.errText.find("terminated"), std::string::npos) << application.errText;
}

}  // namespace
}  // namespace kestrune
