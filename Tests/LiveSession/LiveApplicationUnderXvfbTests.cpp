// The whole application on a virtual X display: it shows the simulated Lightroom's window, a key
// typed through X reaches the simulated Lightroom (its filmstrip steps to the next photo, which the
// window draws), and closing ends the application with status 0. The screen is saved as
// "live-session-before.png" and "live-session-after.png" in KESTRUNE_RENDER_DIR when that is set.
// Skips, saying why, only when Xvfb cannot be started.
#include "Kestrune/LiveSession/SimulatedLightroomWindow.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/BuildPaths.hpp"

#include <QImage>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// A child process with its standard error collected.
struct Child {
    pid_t pid = -1;
    int err = -1;
    std::string errText;

    // Reads what the child said until `text` appears or `seconds` pass; answers whether it did.
    bool waitFor(const std::string& text, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (errText.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || err < 0) return false;
            pollfd fd{err, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            ssize_t got = ::read(err, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(err);
                err = -1;
            } else {
                errText.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return true;
    }
    // Waits for the child to end (up to `seconds`); answers its exit status, or none.
    std::optional<int> wait(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            waitFor("\x01never\x01", 0.05);
            int status = 0;
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            }
        }
        return std::nullopt;
    }
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (err >= 0) ::close(err);
    }
};

std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        bool replaced = false;
        for (const auto& change : changes) {
            auto name = change.substr(0, change.find('=') + 1);
            if (text.rfind(name, 0) == 0) replaced = true;
        }
        if (!replaced) result.push_back(text);
    }
    for (const auto& change : changes) {
        if (change.back() != '=') result.push_back(change);
    }
    return result;
}

// The null-terminated list of the texts' characters, as exec takes it.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Starts `arguments` (a program found on the PATH, or a path) with `environment`.
bool spawn(Child& child, std::vector<std::string> arguments, const std::vector<std::string>& environment,
           int keepOpen = -1) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, 3);
    auto argv = pointers(arguments);
    std::vector<std::string> env = environment;
    auto envp = pointers(env);
    int failed = ::posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (failed != 0) {
        ::close(err[0]);
        child.pid = -1;
        return false;
    }
    child.err = err[0];
    return true;
}

// Runs a short command to its end; answers what it wrote on standard output, or none when it failed.
std::optional<std::string> run(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    auto argv = pointers(arguments);
    std::vector<std::string> env = environment;
    auto envp = pointers(env);
    pid_t pid = -1;
    int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[1024];
    for (ssize_t got; failed == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// The root window of the display as an image.
QImage grabScreen(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    QImage image;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                                    screen->height_in_pixels, ~0u);
        if (auto* reply = xcb_get_image_reply(connection, cookie, nullptr)) {
            if (reply->depth == 24 && xcb_get_image_data_length(reply) >= screen->width_in_pixels * screen->height_in_pixels * 4) {
                image = QImage(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels,
                               QImage::Format_RGB32)
                            .copy();
            }
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return image;
}

// Asks the window to close, as a window manager's close button does.
bool closeWindow(const std::string& display, std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool sent = false;
    if (xcb_connection_has_error(connection) == 0) {
        auto atom = [&](const char* name) {
            auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
            xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        sent = xcb_flush(connection) > 0;
    }
    xcb_disconnect(connection);
    return sent;
}

int whitePixels(const QImage& image, QRect area) {
    int count = 0;
    if (image.isNull()) return 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.red() >= 230 && c.green() >= 230 && c.blue() >= 230) ++count;
        }
    }
    return count;
}

void save(const QImage& image, const std::string& name) {
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        image.save(QString::fromStdString(std::string(folder) + "/" + name));
    }
}

TEST(LiveApplicationUnderXvfb, ShowsTheSimulatedLightroomTakesAKeyThroughXAndEndsCleanly) {
    // The display: Xvfb chooses a free number and writes it on the descriptor given.
    int displayPipe[2];
    ASSERT_EQ(::pipe(displayPipe), 0);
    Child server;
    const auto plain = environmentWith({});
    if (!spawn(server, {"Xvfb", "-displayfd", "3", "-screen", "0", "1400x800x24", "-nolisten", "tcp"}, plain, displayPipe[1])) {
        ::close(displayPipe[0]);
        ::close(displayPipe[1]);
        GTEST_SKIP() << "Xvfb cannot start (is the package xvfb installed?)";
    }
    ::close(displayPipe[1]);
    std::string number;
    for (char c; number.find('\n') == std::string::npos;) {
        pollfd fd{displayPipe[0], POLLIN, 0};
        if (::poll(&fd, 1, 10000) <= 0 || ::read(displayPipe[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(displayPipe[0]);
    if (number.empty() || number.back() != '\n') GTEST_SKIP() << "Xvfb did not start: " << server.errText;
    const std::string display = ":" + number.substr(0, number.size() - 1);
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
